// Pictures of the wizard's pages, for looking at them without a display
// (skyvale --render-pages DIR, QT_QPA_PLATFORM=offscreen), and the checks that
// tell what a person would see wrong in them.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QString>
#include <QStringList>

struct WizardState;
struct DialogTemplate;
class CPropertyPageEx;
class QWidget;

// Fills `state` with believable values (a print server, two printer ports, a
// wireless network) so that the pages that show state have something to show.
void FillSampleState(WizardState& state);

// A named state of a page beyond the one its OnSetActive shows ("searching",
// "message", ...): `enter` runs after the page was made current and puts it in
// that state, as its work would. The picture is "<NN>-<dialog>-<class>-<name>.png".
struct RenderState {
  QString name;
  std::function<void(CPropertyPageEx& page, WizardState& state)> enter;
};
// States by dialog ID.
using PageRenderStates = std::map<int, std::vector<RenderState>>;

// The states the pages offer to --render-pages. Each page's owner adds its
// states here; a page without any is pictured as OnSetActive leaves it.
PageRenderStates DefaultPageRenderStates();

// Builds the sheet over `state`, activates every page in turn (and puts it in
// each of its `states`) and saves the sheet as "<dir>/NN-<dialog>-<class>.png"
// (plus one picture per state). No message is shown, no device work runs.
// Every picture's page is checked with FindLayoutProblems; the problems, each
// prefixed with the picture's name, go to *problems, or are written as
// warnings when problems is null. Returns the files written; empty with
// *error set when a picture cannot be written.
QStringList RenderPages(WizardState& state, const QString& dir, QString* error,
                        QStringList* problems = nullptr,
                        const PageRenderStates& states = DefaultPageRenderStates());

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
