// The yardstick for the wizard's start: an empty fifteen-page QWizard with a
// label per page, shown and closed the way `skyvale --quit-after-first-page`
// is. What skyvale costs beyond this is its own.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWizard>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWizard wizard;
  for (int i = 0; i < 15; ++i) {
    auto* page = new QWizardPage;
    page->setTitle(QStringLiteral("Page %1").arg(i + 1));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Text of page %1").arg(i + 1)));
    wizard.addPage(page);
  }
  wizard.show();
  QTimer::singleShot(0, &wizard, [&wizard] {
    wizard.repaint();
    wizard.reject();
  });
  return wizard.exec() == QDialog::Rejected ? 0 : 1;
}
