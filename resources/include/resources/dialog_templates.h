// Dialog templates of the wizard's fifteen pages and of the launcher's dialog,
// kept as data: one row per control with its ID, kind, text, rectangle in
// dialog units and style flags, in the order the controls were laid out (which
// is also their stacking and tab order).
//
// BuildDialog turns a template into widgets. Every control gets
// objectName = QString::number(id), so a page finds control 1005 with
// findChild<QLabel*>("1005"). Controls without an ID (IDC_STATIC, -1) get the
// object name "static<n>", n being their index in the template; they are not
// meant to be looked up.
//
// Widgets created for each kind (the default factory):
//   Static, Bitmap    QLabel (word-wrapped, top-left; Center/Right/CenterImage
//                     change the alignment; Bitmap is an empty QLabel)
//   PushButton,
//   DefPushButton     QPushButton (DefPushButton sets setDefault(true))
//   OwnerDrawButton   QPushButton, flat (the launcher replaces or paints it)
//   CheckBox          QCheckBox
//   RadioButton       TemplateRadioButton (template_radio_button.h): the run
//                     of radios starting at one flagged Group is one exclusive
//                     QButtonGroup with one tab stop; SetCheck() is BM_SETCHECK
//                     and can leave every radio of a group unchecked.
//   GroupBox          QGroupBox with the text as title, lowered below its
//                     siblings so the controls it frames stay clickable
//   Edit, HexEdit     QLineEdit (Password -> echo mode Password, ReadOnly,
//                     UpperCase -> typed and pasted letters become upper case)
//   ComboBox          QComboBox, not editable (drop-down list); the text holds
//                     the items separated by '\n' (Sorted sorts them); its height
//                     is the combo's natural height, the template height being
//                     that of the dropped-down list
//   ListView,
//   SortListView      QTreeWidget set up as a report list: no root decoration,
//                     rows selected whole, no column stretch; SingleSelection
//                     flag -> single selection, else extended
//   ProgressBar       QProgressBar, range 0-100, no text
//   IpAddress         QLineEdit with an input mask "000.000.000.000"
//   RichEdit          QTextEdit (ReadOnly honoured)
//   Picture           QLabel with scaled contents (the launcher's background)
//
// The wizard's own control classes (HexEdit, SortListCtrl, BitmapStatic and an
// IP address control) live in wizard/controls, which builds on this library;
// wizard/controls/page_dialog.h offers BuildPageDialog, which passes a factory
// that creates those classes for the kinds Bitmap, HexEdit, SortListView and
// IpAddress. Pages should use that one.
#pragma once

#include <functional>
#include <span>

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

enum class ControlKind {
  Static,           // text static (SS_LEFT unless Center/Right)
  Bitmap,           // static that shows a picture (a BitmapStatic in the wizard)
  Picture,          // the launcher's background picture frame
  PushButton,
  DefPushButton,
  OwnerDrawButton,  // BS_OWNERDRAW button (the launcher's hover buttons)
  CheckBox,
  RadioButton,      // BS_AUTORADIOBUTTON
  GroupBox,
  Edit,
  HexEdit,          // an edit the page subclasses as HexEdit
  ComboBox,         // CBS_DROPDOWNLIST
  ListView,         // LVS_REPORT, a plain list
  SortListView,     // LVS_REPORT, subclassed as SortListCtrl
  ProgressBar,
  IpAddress,
  RichEdit,
};

// Style flags of a control (several may be combined).
namespace ControlFlag {
inline constexpr unsigned Hidden = 1u << 0;          // not WS_VISIBLE
inline constexpr unsigned Disabled = 1u << 1;        // WS_DISABLED
inline constexpr unsigned Group = 1u << 2;           // WS_GROUP: starts a group
inline constexpr unsigned TabStop = 1u << 3;         // WS_TABSTOP
inline constexpr unsigned Center = 1u << 4;          // SS_CENTER
inline constexpr unsigned Right = 1u << 5;           // SS_RIGHT
inline constexpr unsigned CenterImage = 1u << 6;     // SS_CENTERIMAGE (vertical centring)
inline constexpr unsigned Password = 1u << 7;        // ES_PASSWORD
inline constexpr unsigned UpperCase = 1u << 8;       // ES_UPPERCASE
inline constexpr unsigned Number = 1u << 9;          // ES_NUMBER
inline constexpr unsigned ReadOnly = 1u << 10;       // ES_READONLY
inline constexpr unsigned Multiline = 1u << 11;      // ES_MULTILINE
inline constexpr unsigned Sorted = 1u << 12;         // CBS_SORT
inline constexpr unsigned SingleSelection = 1u << 13;  // LVS_SINGLESEL
inline constexpr unsigned ShowSelectionAlways = 1u << 14;  // LVS_SHOWSELALWAYS
inline constexpr unsigned Border = 1u << 15;         // WS_BORDER
inline constexpr unsigned Transparent = 1u << 16;    // WS_EX_TRANSPARENT
inline constexpr unsigned AutoHScroll = 1u << 17;    // ES_AUTOHSCROLL
}  // namespace ControlFlag

inline constexpr int kNoControlId = -1;  // IDC_STATIC

struct ControlTemplate {
  int id;              // control ID, kNoControlId for none
  ControlKind kind;
  const char* text;    // UTF-8; for ComboBox the items, '\n'-separated
  int x, y, w, h;      // dialog units
  unsigned flags;      // ControlFlag bits
};

struct DialogTemplate {
  int id;
  int widthDu = 420;
  int heightDu = 240;
  const char* caption = "Wireless USB Print Server";
  std::span<const ControlTemplate> controls;
};

// Dialog IDs: the wizard pages and the launcher.
inline constexpr int kDialogWelcome = 146;          // WelcomePage
inline constexpr int kDialogSetupOption = 147;      // SetupOptionPage
inline constexpr int kDialogDetect = 148;           // DetectionPage
inline constexpr int kDialogServerList = 163;       // ServerListPage
inline constexpr int kDialogConnectPrinter = 149;   // PrinterConnectionPage
inline constexpr int kDialogUpdate = 152;           // UpdateChoicePage
inline constexpr int kDialogAddPrinter = 164;       // AddPrinterPage
inline constexpr int kDialogPrinters = 150;         // DetectedPrintersPage
inline constexpr int kDialogRegion = 151;           // RegionPage
inline constexpr int kDialogNetwork = 140;          // WirelessNetworkPage
inline constexpr int kDialogSecurity = 142;         // SecurityPage
inline constexpr int kDialogAddress = 157;          // AddressPage
inline constexpr int kDialogVerify = 158;           // VerificationPage
inline constexpr int kDialogSummary = 159;          // SummaryPage
inline constexpr int kDialogSetUpPc = 160;          // SetUpPcPage
inline constexpr int kDialogLauncher = 102;         // LauncherDialog

// The fifteen wizard page IDs in sheet order (index 0 .. 14).
std::span<const int> WizardPageDialogIds();

// The template of a dialog, or nullptr for an unknown ID.
const DialogTemplate* FindDialogTemplate(int dialogId);

// The font the templates are laid out in: "MS Sans Serif" 8 (11 pixels), with a
// sans-serif fallback where that face is missing.
QFont DialogFont();
// The same laid out for text `textScale` times the usual size (DesktopTextScale):
// the face's pixel size grows with it, and with it the dialog units.
QFont DialogFont(qreal textScale);

// How much larger than usual the desktop's text is: the application font's
// pixel height over that of 10 points at 96 dots per inch (13.3 pixels, the
// common desktop default), never below 1. A user who raised the desktop's font
// size, or its text scaling (logical dots per inch), gets a larger wizard.
qreal DesktopTextScale();

// The control among `all` that a person reads as the label of `input`: the
// nearest text on the same row to its left, else the nearest text above it
// that it lies under, never across a page's separator line (control 1057).
// Null when nothing labels it. Screen readers name the input after it.
const ControlTemplate* LabelOf(const ControlTemplate& input, std::span<const ControlTemplate> all);

// Dialog base units of a font, as Windows computes them: the average width of
// the 52 letters A-Z a-z, rounded, and the font's line height.
QSize DialogBaseUnits(const QFont& font);

// A rectangle in dialog units converted to pixels with the base units:
// x px = x du * baseWidth / 4, y px = y du * baseHeight / 8 (MulDiv rounding).
QRect DialogUnitsToPixels(const QRect& du, const QSize& baseUnits);

// Makes the widget for one control, or returns nullptr to let BuildDialog make
// the default widget for its kind. The factory need not position the widget,
// set its name, text, flags or font: BuildDialog does that afterwards for every
// widget (QLabel/QAbstractButton/QLineEdit/QGroupBox get their text).
using ControlFactory = std::function<QWidget*(const ControlTemplate&, QWidget* parent)>;

// Creates the controls of `dlg` as children of `dialog`, positioned from the
// dialog units with `dialogFont`'s base units, gives `dialog` the dialog's size
// (as its size and minimum size) and `dialogFont` as its font. Controls are
// hidden and disabled per flags; the others are explicitly shown, so
// isHidden() tells the template state before `dialog` itself is shown.
// Returns `dialog`.
QWidget* PopulateDialog(const DialogTemplate& dlg, QWidget* dialog, const QFont& dialogFont,
                        const ControlFactory& factory = {});

// Same, into a new plain QWidget created as a child of `parent`.
QWidget* BuildDialog(const DialogTemplate& dlg, QWidget* parent, const QFont& dialogFont,
                     const ControlFactory& factory = {});
