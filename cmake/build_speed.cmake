# Build time: every preset compiles the Qt programs and their tests from
# nothing on a two-core machine, so the few headers that nearly every file of a
# target includes are compiled once per target (precompiled headers), and
# programs are linked with lld where it is installed.
#
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them (to check that each
# file includes what it uses); -DSKYVALE_LINK_WITH_LLD=OFF links with the
# default linker.

option(SKYVALE_LINK_WITH_LLD "Link with lld when it is installed" ON)
if(SKYVALE_LINK_WITH_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" skyvale_linker_lld_works)
  if(skyvale_linker_lld_works)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

set(skyvale_std_headers <chrono> <functional> <memory> <string> <string_view> <vector>)
set(skyvale_qt_widget_headers
  <QApplication> <QWidget> <QLabel> <QPushButton> <QRadioButton> <QCheckBox> <QLineEdit>
  <QComboBox> <QTreeWidget> <QHeaderView> <QMessageBox> <QPainter> <QPixmap> <QTimer>
  <QString> <QStringList>)

# A library or program of Qt widgets.
function(skyvale_precompile_qt_widgets target)
  target_precompile_headers(${target} PRIVATE ${skyvale_std_headers} ${skyvale_qt_widget_headers})
endfunction()

# A GoogleTest program without Qt.
function(skyvale_precompile_gtest target)
  target_precompile_headers(${target} PRIVATE ${skyvale_std_headers} <gtest/gtest.h>)
endfunction()

# A GoogleTest program that drives Qt widgets.
function(skyvale_precompile_gtest_qt_widgets target)
  target_precompile_headers(${target} PRIVATE
    ${skyvale_std_headers} ${skyvale_qt_widget_headers} <QSignalSpy> <QTest> <gtest/gtest.h>)
endfunction()
