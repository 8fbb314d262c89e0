#include "wizard/controls/page_dialog.h"

#include <QWidget>

#include "wizard/controls/bitmap_static.h"
#include "wizard/controls/hex_edit.h"
#include "wizard/controls/ip_address_ctrl.h"
#include "wizard/controls/sort_list_ctrl.h"

ControlFactory WizardControlFactory() {
  return [](const ControlTemplate& c, QWidget* parent) -> QWidget* {
    switch (c.kind) {
      case ControlKind::Bitmap: {
        auto* picture = new BitmapStatic(parent);
        unsigned style = 0;
        if (c.flags & ControlFlag::Center) style |= BitmapStatic::SS_CENTER;
        if (c.flags & ControlFlag::Right) style |= BitmapStatic::SS_RIGHT;
        if (c.flags & ControlFlag::CenterImage) style |= BitmapStatic::SS_CENTERIMAGE;
        picture->setStyleFlags(style);
        picture->setText(QString::fromUtf8(c.text ? c.text : ""));
        return picture;
      }
      case ControlKind::HexEdit: {
        auto* edit = new HexEdit(parent);
        edit->setUpperCase(c.flags & ControlFlag::UpperCase);
        return edit;
      }
      case ControlKind::SortListView: {
        auto* list = new SortListCtrl(parent);
        list->setSelectionMode((c.flags & ControlFlag::SingleSelection)
                                   ? QAbstractItemView::SingleSelection
                                   : QAbstractItemView::ExtendedSelection);
        list->setControlId(c.id);
        return list;
      }
      case ControlKind::IpAddress:
        return new IpAddressCtrl(parent);
      default:
        return nullptr;
    }
  };
}

bool BuildPageDialog(int dialogId, QWidget* page, const QFont& dialogFont) {
  const DialogTemplate* dlg = FindDialogTemplate(dialogId);
  if (!dlg) return false;
  PopulateDialog(*dlg, page, dialogFont, WizardControlFactory());
  return true;
}
