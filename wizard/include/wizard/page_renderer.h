// Pictures of the wizard's pages and of its message boxes, for looking at
// them without a display (skyvale --render-pages DIR, QT_QPA_PLATFORM=offscreen),
// and the checks that tell what a person would see wrong in them.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "wizard/message_service.h"

struct WizardState;
struct DialogTemplate;
class CPropertyPageEx;
class CPropertySheetEx2;
class QMessageBox;
class QWidget;
namespace qvrsim {
class Simulator;
struct Faults;
}  // namespace qvrsim

// The print server RenderPages selects among the built-in ones; also the
// sample state's.
inline constexpr const char* kRenderedPrintServer = "GP1A2B3C";
// The timing scale of a render: a site survey takes 0.8 s, and work that is
// pictured while it runs is still running when it is pictured.
inline constexpr double kRenderTimingScale = 0.1;

// Fills `state` with believable values (a print server, two printer ports, a
// wireless network) so that the pages that show state have something to show.
void FillSampleState(WizardState& state);

// What a state's steps work with while RenderPages runs: the sheet, the page
// being pictured (current), the shared state and the built-in print servers.
class RenderScene {
 public:
  RenderScene(CPropertySheetEx2& sheet, CPropertyPageEx& page, WizardState& state,
              qvrsim::Simulator& printServers);
  ~RenderScene();
  RenderScene(const RenderScene&) = delete;
  RenderScene& operator=(const RenderScene&) = delete;

  CPropertySheetEx2& sheet;
  CPropertyPageEx& page;
  WizardState& state;
  qvrsim::Simulator& printServers;

  // Presses Next as a user does: nothing happens while it is disabled.
  void PressNext();
  // Clicks the page's button `controlId` as a user does (only when shown and
  // enabled); false when it could not be clicked.
  bool Click(int controlId);
  // Makes the selected print server misbehave for this state; RenderPages
  // gives it back its own behaviour once the state has been pictured.
  void SetFaults(const qvrsim::Faults& faults);
  // The selected print server's behaviour before SetFaults, if it was called.
  const qvrsim::Faults* FaultsBefore() const { return faultsBefore_.get(); }
  // Notes why the state could not be reached as meant (a control missing or
  // disabled); RenderPages reports it as a problem of the state's picture.
  void Note(const QString& problem) { notes_ << problem; }
  const QStringList& Notes() const { return notes_; }

 private:
  std::unique_ptr<qvrsim::Faults> faultsBefore_;
  QStringList notes_;
};

// When a state is pictured.
enum class RenderMoment {
  kAsEntered,     // as `enter` leaves it (events handled)
  kWhileWorking,  // once the page's worker has started, while it still runs
  kAfterWork,     // once the page's work (started by activation or `enter`) has ended
};

// A named state of a page beyond the one its activation leaves it in
// ("searching", "saving", ...), reached by driving the page as a user would.
// The picture is "<NN>-<dialog>-<class>-<name>.png".
struct RenderState {
  QString name = {};
  // Runs before the page is made current for this state: what its activation
  // is to meet (state values, the print server's faults).
  std::function<void(RenderScene& scene)> setUp = {};
  // Runs after the page was made current (its activation done): the user's
  // presses, clicks and picks that lead into the state.
  std::function<void(RenderScene& scene)> enter = {};
  RenderMoment moment = RenderMoment::kAsEntered;
  // Runs after the picture, once the page's work has ended: how the user
  // leaves the page from this state (picks a network, presses Next).
  std::function<void(RenderScene& scene)> leave = {};
  // What the state (and `leave`) did to the shared state stays for the pages
  // after it, as the user's way through the wizard; otherwise the shared
  // state is put back as it was before the state. For a page's last state.
  bool keep = false;
};
// States by dialog ID.
using PageRenderStates = std::map<int, std::vector<RenderState>>;

// The states the pages offer to --render-pages: the searches of the detection
// and list pages, the survey, the security choices and the save, the address
// page without an address, and the verification's work and both outcomes.
// The user's way through them: the open demo network is chosen from the
// survey and saved, so the later pages show what the print server got.
PageRenderStates DefaultPageRenderStates();

// Told of every picture as it is taken (the file name, no folder), with the
// page it shows, for those who want to look at the controls behind it.
using PictureSeen = std::function<void(const QString& picture, const CPropertyPageEx& page)>;

// Pictures the wizard's pages against the built-in print servers, as
// `skyvale --simulate` runs them: the demo print servers on 127.0.0.1, the
// simulated PC network, the protocol library at kRenderTimingScale. The
// search finds them into `state`, kRenderedPrintServer is selected; nothing
// leaves loopback. The protocol library's settings are given back and it is
// ended (PSICleanup) afterwards; the list column widths the user saved are
// neither used nor changed.
//
// Every page is made current in turn and pictured once its activation's work
// has ended, as "<dir>/NN-<dialog>-<class>.png"; then each of its `states` is
// entered from a fresh activation and pictured, and once its work has ended
// the shared state is put back as it was before the state (unless the state
// keeps it) and the print server's faults are taken back. Every picture's
// page is checked with FindLayoutProblems; a state that was not reached or
// whose work does not end is a problem too. The problems, each prefixed with
// the picture's name, go to *problems, or are written as warnings when
// problems is null. Returns the files written; empty with *error set when the
// print servers cannot start or be found or a picture cannot be written.
QStringList RenderPages(WizardState& state, const QString& dir, QString* error,
                        QStringList* problems = nullptr,
                        const PageRenderStates& states = DefaultPageRenderStates(),
                        const PictureSeen& seen = {});

// What a person would see wrong on `page`, built from `dialog`, in the state
// it is in now. Only controls that are shown count (controls the template
// stacks, of which one group is shown at a time, are fine):
//  - a control shown much smaller than its template rectangle (under 3/4 of
//    its width or height; a combo box's height is its own);
//  - a control that does not lie within the page;
//  - text that does not fit: a static laid out for one line whose text needs
//    two or is cut, a static whose wrapped text is taller or wider than it,
//    a button, combo box or choice whose text is cut, a report list column
//    whose heading or (in a plain list) cells would be cut short;
//  - text or a control that overlaps another shown control, or text that
//    runs into the next text with no gap between them (group boxes frame
//    others and are left out).
// One line per problem, naming the controls by ID.
QStringList FindLayoutProblems(const QWidget* page, const DialogTemplate& dialog);

// ---- Message boxes -----------------------------------------------------------

// A message the pages can show, pictured as "msg-<name>.png": string numbers
// ("118", "128-129" for 128 with 129 appended) or a short name for the texts
// the pages spell out themselves.
struct MessagePicture {
  QString name;
  Message message;
};

// Every message the pages can show, with the caption, icon and buttons of the
// page that shows it (the adapter errors and port tool messages, whose texts
// come from the system, are not among them).
std::vector<MessagePicture> PageMessagePictures();

// What would be cut in a shown message box: its text needs more room than
// its text label has.
QStringList FindMessageBoxProblems(const QMessageBox& box);

// Shows each of `messages` offscreen as the program shows it, saves it as
// "<dir>/msg-<name>.png" and closes it. Problems (FindMessageBoxProblems,
// prefixed with the picture's name) go to *problems, or are written as
// warnings when problems is null. Returns the files written; empty with
// *error set when a picture cannot be written.
QStringList RenderMessageBoxes(const QString& dir, QString* error, QStringList* problems = nullptr,
                               const std::vector<MessagePicture>& messages = PageMessagePictures());
