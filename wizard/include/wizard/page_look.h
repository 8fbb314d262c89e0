// The look every page shares: fonts per control, the title colour, the step
// labels on the left with the current one in currentStepFont and the finished
// ones disabled, white backgrounds, and a separator line along the left edge
// of the hidden static 1057.
#pragma once

#include <vector>

#include <QFont>
#include <QPalette>

struct WizardState;
class QString;
class QTreeWidget;
class QWidget;

// Control IDs shared by the pages.
inline constexpr int IDC_TITLE = 1005;
inline constexpr int IDC_STEP_GET_READY = 1024;
inline constexpr int IDC_STEP_CONNECT = 1026;
inline constexpr int IDC_STEP_ACTIVATE = 1028;
inline constexpr int IDC_STEP_VERIFY = 1029;
inline constexpr int IDC_SEPARATOR = 1057;

// Which shared font each control gets.
enum class PageFont { Step, CurrentStep, Body, Title, BoldBody };

struct PageLook {
  std::vector<int> titles;            // titleFont and the title colour
  int currentStep = 0;                // currentStepFont; 0 on pages without step labels
  std::vector<int> finishedSteps;     // disabled step labels (stepFont)
  std::vector<int> otherSteps;        // step labels still to come (stepFont)
  std::vector<int> body;              // bodyFont
  std::vector<int> boldBody;          // boldBodyFont
  bool bodyForEveryOther = false;     // every control not named above gets bodyFont
  bool separator = true;              // draw the line at static 1057

  // The usual step labels for a page whose current step is `current`.
  static PageLook ForStep(int current);
};

// The wizard's own colours: its look is fixed (white pages, dark text), so it
// takes no colour from the desktop, whose theme may hand out light text for
// dark backgrounds. Every role of every group is set, so nothing of the
// desktop's palette shows through. Disabled text (the finished step labels)
// stays readable: #666666 on white is 5.7:1, on the button face 5:1. The
// selection is the classic dark blue, so white text on it reads at 5.2:1.
QPalette WizardPalette();

const QFont& SharedFont(const WizardState& state, PageFont which);
// Applies `look` to the controls of `page` (found by ID).
void ApplyPageLook(QWidget* page, const WizardState& state, const PageLook& look);

// The width a report list column needs to show a heading or a cell text
// whole (the view elides text at once when it is short of room).
int ListHeadingNeeds(const QTreeWidget* list, int column);
int ListCellNeeds(const QTreeWidget* list, const QString& text);
// The column widths were set for MS Sans Serif: with a wider face a column of
// a plain report list on `page` may cut its texts short. Such a column takes
// the room it needs from columns wider than their texts, the list's total
// width staying as the page set it. The sortable list keeps the user's widths.
// The sheet runs this after every page activation, when the rows are in.
void FitListColumns(QWidget* page);
