#include "wizard/list_columns.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "wizard/device_text.h"
#include "wizard/wizard_state.h"

void SetReportColumns(QTreeWidget* list, const std::vector<std::pair<QString, int>>& columns) {
  list->setColumnCount(static_cast<int>(columns.size()));
  QStringList labels;
  for (const auto& column : columns) labels << column.first;
  list->setHeaderLabels(labels);
  list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list->header()->setStretchLastSection(false);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i)
    list->setColumnWidth(i, columns[static_cast<std::size_t>(i)].second);
}

void FillPrinterRows(QTreeWidget* list, const WizardState& state) {
  list->clear();
  for (int i = 0; i < 2; ++i) {
    auto* row = new QTreeWidgetItem(list);
    row->setText(0, QStringLiteral("LPT%1").arg(i + 1));
    row->setText(1, ShownDeviceText(state.printerModel[static_cast<std::size_t>(i)]));
    row->setText(2, ShownStatusText(state.printerStatus[static_cast<std::size_t>(i)]));
  }
}
