// The dialog templates as data. Rectangles are in dialog units of the dialog
// font (MS Sans Serif 8); the rows are in template order, which is the order
// the controls are created, stacked and tabbed.
#include <array>

#include <QtGlobal>

#include "resources/dialog_templates.h"

namespace {

using K = ControlKind;
namespace F = ControlFlag;

constexpr unsigned kHidden = F::Hidden;
constexpr unsigned kDisabled = F::Disabled;
constexpr unsigned kTab = F::TabStop;
constexpr unsigned kFirstRadio = F::Group | F::TabStop;
constexpr unsigned kKeyEdit = F::UpperCase | F::AutoHScroll | F::TabStop | F::Border;
constexpr unsigned kEdit = F::AutoHScroll | F::TabStop | F::Border;

// Step labels on the left of every page but the last two. `done` lists how
// many steps are completed (disabled); the current step is a plain static whose
// font the page chooses.
#define SKYVALE_STEP_LABEL(id, text, top, flags) \
  ControlTemplate { id, K::Static, text, 8, top, 76, 13, flags }
#define SKYVALE_STEP_LABELS(done)                                                             \
  SKYVALE_STEP_LABEL(1024, QT_TRANSLATE_NOOP("DialogTemplate", "Get Ready"), 48,              \
                     (done) >= 1 ? kDisabled : 0u),                                           \
      SKYVALE_STEP_LABEL(1026, QT_TRANSLATE_NOOP("DialogTemplate", "Connect Equipment"), 66,  \
                         (done) >= 2 ? kDisabled : 0u),                                       \
      SKYVALE_STEP_LABEL(1028, QT_TRANSLATE_NOOP("DialogTemplate", "Activate Network"), 84,   \
                         (done) >= 3 ? kDisabled : 0u),                                       \
      SKYVALE_STEP_LABEL(1029, QT_TRANSLATE_NOOP("DialogTemplate", "Verify Settings"), 102, 0u), \
      /* hidden marker along which the page draws its separator line */                       \
      ControlTemplate { 1057, K::Static, "V", 93, 0, 8, 239, kHidden }

// 146, WelcomePage: "Get Ready".
constexpr ControlTemplate kWelcome[] = {
    {1005, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Get Ready"), 130, 16, 109, 15, 0},
    {1011, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate", "1. Connect this Computer to the printer. "), 130, 47, 218,
     12, 0},
    {1012, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate",
                       "2. Set the printer as the default printer for this computer."),
     130, 63, 218, 13, 0},
    {1013, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "3. Print a test page."), 130, 79, 218,
     13, 0},
    {1062, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "A."), 137, 94, 13, 13, 0},
    {1014, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate",
                       "Ensure the driver listed on the test page is installed on other computers "
                       "that will share "
                       "the same printer. "),
     150, 94, 238, 23, 0},
    {1063, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "B."), 137, 120, 13, 13, 0},
    {1015, K::Static,
     QT_TRANSLATE_NOOP(
         "DialogTemplate",
         "If the test page does not print successfully, please contact Microsoft or your printer "
         "vendor for support. "),
     150, 120, 265, 22, 0},
    {1016, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate", "4. Disconnect your printer from this computer."), 130,
     147, 218, 13, 0},
    {1050, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "5."), 130, 163, 13, 13, 0},
    {1018, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate",
                       "Before you connect the Print Server, be sure your router is powered on."),
     138, 163, 278, 13, 0},
    {1019, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate", "6. Click Next to proceed with the setup. "), 130, 179,
     218, 13, 0},
    {1064, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Version: V1.0.0_26"), 342, 226, 77, 13,
     0},
    SKYVALE_STEP_LABELS(0),
};

// 147, SetupOptionPage: first-time setup or not.
constexpr ControlTemplate kSetupOption[] = {
    {1005, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Choose Your Print Server Setup Option"),
     130, 16, 274, 17, 0},
    {1011, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate",
                       "Are you setting up  the Print Server for the first time?"),
     130, 55, 234, 12, 0},
    {1012, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate",
                       "Select Yes to configure the Print Server for the first time."),
     130, 71, 232, 12, 0},
    {1013, K::Static,
     QT_TRANSLATE_NOOP(
         "DialogTemplate",
         "Select No to add a second printer to the Print Server or to change the wireless settings "
         "of your Print Server."),
     130, 87, 250, 24, 0},
    {kNoControlId, K::GroupBox, "", 180, 120, 101, 61, kHidden},
    {1007, K::RadioButton, QT_TRANSLATE_NOOP("DialogTemplate", "Yes"), 212, 138, 39, 10,
     kFirstRadio},
    {1008, K::RadioButton, QT_TRANSLATE_NOOP("DialogTemplate", "No"), 212, 161, 41, 10, 0},
    SKYVALE_STEP_LABELS(0),
};

// 148, DetectionPage: power on and search.
constexpr ControlTemplate kDetect[] = {
    {1005, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate",
                       "Power on your Print Server and connect this computer to the Print Server "),
     130, 10, 256, 24, 0},
    {1021, K::Bitmap, "", 130, 40, 245, 135, 0},  // shows bitmap 154
    SKYVALE_STEP_LABELS(1),
    {1059, K::GroupBox, "", 127, 191, 250, 44, kHidden},
    {1060, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Detecting QVR4210:"), 146, 200, 123, 12,
     kHidden},
    {1061, K::ProgressBar, "", 146, 214, 214, 9, kHidden},
};

// 163, ServerListPage: the print servers found.
constexpr ControlTemplate kServerList[] = {
    {1005, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Print Server Detected"), 130, 16, 109,
     15, 0},
    {1011, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate",
                       "The following Wireless Print Servers were discovered on your network."),
     130, 33, 244, 24, 0},
    {1012, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate",
                       "Select the Print Server you want to config from the list"),
     130, 61, 244, 13, 0},
    {1001, K::ListView, "", 130, 75, 242, 91, F::SingleSelection | F::Border | kTab},
    {1041, K::PushButton, QT_TRANSLATE_NOOP("DialogTemplate", "Refresh"), 321, 174, 50, 14, kTab},
    {1059, K::GroupBox, "", 130, 191, 243, 44, kHidden},
    {1060, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Detecting QVR4210:"), 146, 200, 123, 12,
     kHidden},
    {1061, K::ProgressBar, "", 146, 214, 214, 9, kHidden},
    SKYVALE_STEP_LABELS(1),
};

// 149, PrinterConnectionPage: connect the printer (first-time path).
constexpr ControlTemplate kConnectPrinter[] = {
    {1005, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate",
                       "Your computer is successfully connected to the Print Server."),
     130, 16, 260, 14, 0},
    {1011, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate",
                       "Power on your Printer and connect it to your Print Server"),
     130, 35, 260, 16, 0},
    {1031, K::Bitmap, "", 120, 70, 277, 127, 0},  // shows bitmap 155
    SKYVALE_STEP_LABELS(1),
};

// 152, UpdateChoicePage: add a printer or change the wireless settings.
constexpr ControlTemplate kUpdate[] = {
    {1005, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Update your Print Server"), 130, 16, 170,
     16, 0},
    {1011, K::Static,
     QT_TRANSLATE_NOOP(
         "DialogTemplate",
         "You can add another printer to your Print Server or change the wireless settings of your "
         "Print Server"),
     130, 37, 260, 28, 0},
    {1068, K::RadioButton,
     QT_TRANSLATE_NOOP("DialogTemplate", "Add a new Printer to the Print Server"), 165, 108, 222,
     14, kFirstRadio},
    {1070, K::RadioButton,
     QT_TRANSLATE_NOOP("DialogTemplate", "Change the wireless settings of your Print Server"), 165,
     138, 222, 14, 0},
    {kNoControlId, K::GroupBox, "", 145, 89, 253, 71, kHidden},
    SKYVALE_STEP_LABELS(1),
};

// 164, AddPrinterPage: dialog 149 with picture 1033 (bitmap 156) in place of 1031.
constexpr ControlTemplate kAddPrinter[] = {
    {1005, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate",
                       "Your computer is successfully connected to the Print Server."),
     130, 16, 260, 14, 0},
    {1011, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate",
                       "Power on your Printer and connect it to your Print Server"),
     130, 35, 260, 16, 0},
    {1033, K::Bitmap, "", 118, 70, 280, 126, 0},  // shows bitmap 156
    SKYVALE_STEP_LABELS(1),
};

// 150, DetectedPrintersPage: the printers on ports 1 and 2.
constexpr ControlTemplate kPrinters[] = {
    {1005, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate", "The Print Server Detected the Following Printers"), 130,
     16, 280, 14, 0},
    {1009, K::ListView, "", 130, 78, 241, 45, F::ShowSelectionAlways | F::Border | kTab},
    SKYVALE_STEP_LABELS(1),
};

// 151, RegionPage: region. The page adds the combo box items itself.
constexpr ControlTemplate kRegion[] = {
    {1005, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate", "Select the Location of this Wireless Print Server"), 130,
     15, 277, 16, 0},
    {1083, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Country:"), 130, 55, 36, 12, 0},
    {1020, K::ComboBox, "", 170, 54, 105, 85, kTab},
    {1065, K::Static,
     QT_TRANSLATE_NOOP(
         "DialogTemplate",
         "WARNING:  Selecting the incorrect region may violate applicable law.  Select Next to "
         "accept this setting."),
     130, 82, 260, 24, 0},
    {1010, K::RichEdit, "", 130, 149, 260, 67, F::ReadOnly | F::Multiline | kHidden},
    SKYVALE_STEP_LABELS(2),
};

// 140, WirelessNetworkPage: wireless network list.
constexpr ControlTemplate kNetwork[] = {
    {1005, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate", "Select the Wireless Network for the Print Server"), 120,
     16, 253, 15, 0},
    {1006, K::SortListView, "", 120, 36, 276, 100, F::SingleSelection | F::Border | kTab},
    {1037, K::GroupBox, "", 120, 156, 276, 48, 0},
    {1035, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Scanning:"), 139, 169, 104, 12, 0},
    {1043, K::ProgressBar, "", 139, 184, 238, 9, 0},
    {1003, K::PushButton, QT_TRANSLATE_NOOP("DialogTemplate", "Refresh"), 346, 209, 50, 14, kTab},
    SKYVALE_STEP_LABELS(2),
};

// 142, SecurityPage: wireless security. The 64-bit and 128-bit key fields lie on
// top of each other; the page shows one group at a time. 1097 and 1095 are
// moved by the page when it initialises.
constexpr ControlTemplate kSecurity[] = {
    {1005, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate",
                       "Provide the Security Settings Your Wireless Network Requires"),
     130, 9, 289, 14, 0},
    {1097, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Passphrase:"), 130, 24, 58, 12, 0},
    {1095, K::Edit, "", 194, 24, 96, 14, F::Password | kEdit},
    {1104, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "SSID:"), 130, 42, 58, 12, 0},
    {1089, K::Edit, "", 194, 42, 96, 14, kEdit},
    {1040, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Security:"), 130, 60, 58, 12, 0},
    {1092, K::ComboBox,
     QT_TRANSLATE_NOOP("DialogTemplate", "Disable\nWEP 64 Bit (Hex)\nWEP 128 Bit (Hex)\nWPA-PSK"),
     194, 58, 96, 62, kTab},
    {1098, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Authentication:"), 130, 78, 58, 12, 0},
    {1069, K::ComboBox, QT_TRANSLATE_NOOP("DialogTemplate", "Open System\nShared Key"), 194, 76, 96,
     66, F::Sorted | kTab},
    {1101, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Passphrase:"), 130, 94, 58, 12, 0},
    {1022, K::Edit, "", 194, 92, 96, 14, kEdit},
    {1027, K::PushButton, QT_TRANSLATE_NOOP("DialogTemplate", "Generate"), 298, 92, 50, 14, kTab},
    {1053, K::RadioButton, QT_TRANSLATE_NOOP("DialogTemplate", "Key1:"), 130, 117, 33, 10,
     kFirstRadio},
    {1054, K::RadioButton, QT_TRANSLATE_NOOP("DialogTemplate", "Key2:"), 130, 135, 33, 10, 0},
    {1055, K::RadioButton, QT_TRANSLATE_NOOP("DialogTemplate", "Key3:"), 130, 152, 33, 10, 0},
    {1056, K::RadioButton, QT_TRANSLATE_NOOP("DialogTemplate", "Key4:"), 130, 169, 33, 10, 0},
    // 64-bit keys 1-4
    {1039, K::HexEdit, "", 194, 114, 96, 14, kKeyEdit | F::Group},
    {1041, K::HexEdit, "", 194, 132, 96, 14, kKeyEdit},
    {1042, K::HexEdit, "", 194, 148, 96, 14, kKeyEdit},
    {1043, K::HexEdit, "", 194, 166, 96, 14, kKeyEdit},
    // 128-bit keys 1-4
    {1038, K::HexEdit, "", 194, 114, 182, 14, kKeyEdit},
    {1045, K::HexEdit, "", 194, 133, 182, 14, kKeyEdit},
    {1044, K::HexEdit, "", 194, 148, 182, 14, kKeyEdit},
    {1046, K::HexEdit, "", 194, 166, 182, 14, kKeyEdit},
    {kNoControlId, K::GroupBox, "", 123, 110, 52, 72, kHidden},
    // saving area, shown by the page while the settings are written
    {1058, K::GroupBox, "", 112, 185, 245, 50, 0},
    {1066, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate", "This step takes several minutes, please wait..."), 130,
     192, 200, 12, 0},
    {1035, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Saving Print Server Settings:"), 130,
     205, 123, 12, 0},
    {1023, K::ProgressBar, "", 130, 219, 210, 9, 0},
    SKYVALE_STEP_LABELS(2),
};

// 157, AddressPage: address, mask and name.
constexpr ControlTemplate kAddress[] = {
    {1005, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate", "Connecting the Print Server to Your Wireless Network"),
     130, 16, 287, 14, 0},
    {1000, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Print Server IP Address:"), 130, 50, 100,
     12, 0},
    {1039, K::IpAddress, "", 234, 49, 100, 15, kTab},
    {1067, K::PushButton, QT_TRANSLATE_NOOP("DialogTemplate", "Retry"), 341, 49, 50, 14, kTab},
    {1041, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Subnet:"), 193, 79, 36, 12, 0},
    {1040, K::IpAddress, "", 234, 78, 100, 15, kTab},
    {1011, K::Static,
     QT_TRANSLATE_NOOP(
         "DialogTemplate",
         "Recommendation: please reserve the selected IP address in your router settings if "
         "possible. Refer to your router manual on how to reserve an IP address."),
     130, 109, 263, 36, 0},
    {1042, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Print Server Name:"), 130, 159, 79, 12,
     0},
    {1038, K::Edit, "", 213, 158, 100, 14, kEdit},
    SKYVALE_STEP_LABELS(2),
};

// 158, VerificationPage: verification.
constexpr ControlTemplate kVerify[] = {
    {1005, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Verifying Your Settings"), 130, 16, 228,
     14, 0},
    {kNoControlId, K::GroupBox, "", 130, 95, 236, 40, 0},
    {1045, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Progress:"), 148, 103, 84, 12, 0},
    {1047, K::ProgressBar, "", 147, 117, 200, 9, 0},
    {1046, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Result:"), 130, 158, 28, 12, 0},
    {1036, K::Static, "", 160, 158, 149, 12, 0},
    SKYVALE_STEP_LABELS(3),
};

// 159, SummaryPage: summary. No step labels, no separator.
constexpr ControlTemplate kSummary[] = {
    {1005, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Configuration Summary"), 41, 16, 280, 14,
     0},
    {1011, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Print Server Settings"), 42, 38, 130, 12,
     0},
    {1012, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Print Server Name"), 42, 52, 84, 12, 0},
    {1013, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "IP Address"), 139, 52, 72, 12, 0},
    {1014, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Subnet"), 218, 52, 84, 12, 0},
    {1042, K::Static, "", 42, 69, 84, 12, 0},
    {1048, K::Static, "", 139, 69, 72, 12, 0},
    {1041, K::Static, "", 218, 69, 84, 12, 0},
    {1015, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Printer Settings"), 44, 88, 210, 12, 0},
    {1009, K::ListView, "", 43, 101, 217, 54,
     F::SingleSelection | F::ShowSelectionAlways | F::Border | kTab},
    {1016, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Wireless Settings"), 44, 160, 84, 12, 0},
    {1018, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "SSID"), 44, 175, 30, 12, 0},
    {1019, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Security Mode"), 158, 175, 59, 12, 0},
    {1104, K::Static, "", 44, 191, 98, 12, 0},
    {1051, K::Static, "", 158, 191, 80, 12, 0},
    {1050, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate", "Please save a copy of this page for your record."), 44,
     214, 200, 12, 0},
    {1049, K::PushButton, QT_TRANSLATE_NOOP("DialogTemplate", "Save"), 335, 212, 50, 14, kTab},
};

// 160, SetUpPcPage: set up this PC. No step labels, no separator. The page puts
// string 136 into 1012 when it initialises.
constexpr ControlTemplate kSetUpPc[] = {
    {1005, K::Static, QT_TRANSLATE_NOOP("DialogTemplate", "Set up this PC"), 117, 46, 176, 14, 0},
    {1011, K::Static,
     QT_TRANSLATE_NOOP("DialogTemplate", "Would you like to set up this PC for printing?"), 117, 69,
     184, 12, 0},
    {kNoControlId, K::GroupBox, "", 129, 90, 151, 61, kHidden},
    {1007, K::RadioButton, QT_TRANSLATE_NOOP("DialogTemplate", "Yes (Recommended)"), 161, 108, 106,
     10, kFirstRadio},
    {1008, K::RadioButton, QT_TRANSLATE_NOOP("DialogTemplate", "No"), 161, 131, 41, 10, 0},
    {1012, K::Static, "", 117, 170, 250, 61, 0},
};

// 102, the launcher. The hover buttons take the size of one frame of their
// bitmap strip when the launcher loads it; the rectangles are the template's.
constexpr ControlTemplate kLauncher[] = {
    {1015, K::Picture, "", 0, 0, 425, 318, 0},  // background picture 162
    {1023, K::Static, "", 70, 252, 278, 26, F::Transparent},
    {1009, K::OwnerDrawButton, QT_TRANSLATE_NOOP("DialogTemplate", "Skyvale"), 247, 101, 160, 15,
     kTab},
    {1018, K::OwnerDrawButton, QT_TRANSLATE_NOOP("DialogTemplate", "Tethera Wizard"), 247, 132, 160,
     15, kTab},
    {1011, K::OwnerDrawButton, QT_TRANSLATE_NOOP("DialogTemplate", "Documentation"), 247, 162, 160,
     13, kTab},
    {1019, K::OwnerDrawButton, QT_TRANSLATE_NOOP("DialogTemplate", "Install Guide"), 247, 173, 160,
     11, kTab | kDisabled},
    {1006, K::OwnerDrawButton, QT_TRANSLATE_NOOP("DialogTemplate", "Manual"), 247, 184, 160, 11,
     kTab | kDisabled},
    {1021, K::OwnerDrawButton, QT_TRANSLATE_NOOP("DialogTemplate", "Acrobat"), 247, 195, 160, 11,
     kTab | kDisabled},
    {2, K::OwnerDrawButton, QT_TRANSLATE_NOOP("DialogTemplate", "Exit"), 247, 211, 160, 15, kTab},
    {1010, K::OwnerDrawButton, QT_TRANSLATE_NOOP("DialogTemplate", "Installation"), 243, 47, 160,
     15, kTab | kHidden | kDisabled},
};

#undef SKYVALE_STEP_LABELS
#undef SKYVALE_STEP_LABEL

template <std::size_t N>
constexpr DialogTemplate Page(int id, const ControlTemplate (&controls)[N]) {
  return DialogTemplate{id, 420, 240,
                        QT_TRANSLATE_NOOP("DialogTemplate", "Wireless USB Print Server"),
                        std::span<const ControlTemplate>(controls, N)};
}

const DialogTemplate kTemplates[] = {
    Page(kDialogWelcome, kWelcome),
    Page(kDialogSetupOption, kSetupOption),
    Page(kDialogDetect, kDetect),
    Page(kDialogServerList, kServerList),
    Page(kDialogConnectPrinter, kConnectPrinter),
    Page(kDialogUpdate, kUpdate),
    Page(kDialogAddPrinter, kAddPrinter),
    Page(kDialogPrinters, kPrinters),
    Page(kDialogRegion, kRegion),
    Page(kDialogNetwork, kNetwork),
    Page(kDialogSecurity, kSecurity),
    Page(kDialogAddress, kAddress),
    Page(kDialogVerify, kVerify),
    Page(kDialogSummary, kSummary),
    Page(kDialogSetUpPc, kSetUpPc),
    DialogTemplate{kDialogLauncher, 425, 318,
                   QT_TRANSLATE_NOOP("DialogTemplate", "Orvane Print Server"),
                   std::span<const ControlTemplate>(kLauncher)},
};

constexpr int kPageOrder[] = {
    kDialogWelcome,  kDialogSetupOption, kDialogDetect,   kDialogServerList, kDialogConnectPrinter,
    kDialogUpdate,   kDialogAddPrinter,  kDialogPrinters, kDialogRegion,     kDialogNetwork,
    kDialogSecurity, kDialogAddress,     kDialogVerify,   kDialogSummary,    kDialogSetUpPc,
};

}  // namespace

std::span<const int> WizardPageDialogIds() { return kPageOrder; }

const DialogTemplate* FindDialogTemplate(int dialogId) {
  for (const DialogTemplate& t : kTemplates) {
    if (t.id == dialogId) return &t;
  }
  return nullptr;
}
