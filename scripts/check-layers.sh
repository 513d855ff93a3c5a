#!/usr/bin/env bash
# The layers of src/ (see the layout in the README): an include may only point down.
#   platform   -> nothing outside platform/ (it knows no table, rule or window of this system);
#                 platform/report draws pages without widgets (no platform/ui, no Qt Widgets).
#   domain     -> platform only, no widget, no window, no point of sale, no tax engine.
#   tax        -> domain and platform only, no widget.
#   pos (the rules beside pos/ui/) -> domain, tax and platform only, no widget.
# A widget is any header of Qt Widgets (<QWidget>, <QDialog>, <QtWidgets/...>) or the print
# dialogs of Qt Print Support, and our own platform/ui. Fails, listing each include that runs
# the wrong way; run by .ci/run before the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

# The class headers of Qt Widgets as installed (a fixed list where the headers are missing).
qt_widgets_dir=""
for d in /usr/include/x86_64-linux-gnu/qt6/QtWidgets /usr/include/qt6/QtWidgets /usr/include/aarch64-linux-gnu/qt6/QtWidgets; do
  [ -d "$d" ] && { qt_widgets_dir=$d; break; }
done
if [ -n "$qt_widgets_dir" ]; then
  widgets=$(find "$qt_widgets_dir" -maxdepth 1 -type f -name 'Q*' ! -name '*.h' -printf '%f\n')
else
  widgets="QWidget QDialog QMainWindow QApplication QMessageBox QLabel QLineEdit QPushButton QComboBox QCheckBox
QRadioButton QGroupBox QTabWidget QTableView QTreeView QListView QAbstractItemView QHeaderView QScrollArea QTextEdit
QPlainTextEdit QSpinBox QDoubleSpinBox QDateEdit QTimeEdit QDateTimeEdit QFileDialog QFormLayout QGridLayout QHBoxLayout
QVBoxLayout QBoxLayout QLayout QStackedWidget QSplitter QToolButton QToolBar QMenu QMenuBar QStatusBar QProgressBar
QFrame QStyle QCompleter QListWidget QTableWidget QTreeWidget"
fi
widgets="$widgets QPrintDialog QPrintPreviewDialog QPrintPreviewWidget QPageSetupDialog"
widget_re="^(QtWidgets/.*|$(echo $widgets | tr ' ' '|'))$"

falhas=0
# check <folder> <description> <forbidden project prefixes, space separated> <widgets allowed: 0/1> [excluded sub-folder]
check() {
  local folder=$1 what=$2 forbidden=$3 allow_widgets=$4 exclude=${5:-}
  local out
  out=$(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$folder" |
    awk -v what="$what" -v forbidden="$forbidden" -v allow="$allow_widgets" -v exclude="$exclude" -v wre="$widget_re" '
      BEGIN { n = split(forbidden, f, " ") }
      {
        file = $0; sub(/:.*/, "", file)
        if (exclude != "" && index(file, exclude "/") == 1) next
        rest = substr($0, length(file) + 2); ln = rest; sub(/:.*/, "", ln)
        inc = rest; sub(/^[^<"]*[<"]/, "", inc); sub(/[>"].*$/, "", inc)
        for (i = 1; i <= n; i++)
          if (index(inc, f[i]) == 1) printf "%s:%s: %s must not include \"%s\"\n", file, ln, what, inc
        if (allow == 0 && inc ~ wre) printf "%s:%s: %s must not include the widget header <%s>\n", file, ln, what, inc
      }')
  if [ -n "$out" ]; then
    echo "$out"
    falhas=$((falhas + $(wc -l <<<"$out")))
  fi
}

above_platform="app/ domain/ foundation/ lookup/ registers/ tax/ invoices/ pos/ finance/ orders/"
check src/platform "platform" "$above_platform" 1
check src/platform/report "platform/report" "platform/ui/" 0
check src/domain "domain" "app/ foundation/ lookup/ registers/ tax/ invoices/ pos/ finance/ orders/ platform/ui/" 0
check src/tax "tax" "app/ foundation/ lookup/ registers/ invoices/ pos/ finance/ orders/ platform/ui/" 0
check src/pos "pos (rules)" "app/ foundation/ lookup/ registers/ invoices/ pos/ui/ finance/ orders/ platform/ui/" 0 src/pos/ui

if [ "$falhas" -gt 0 ]; then
  echo "check-layers: $falhas include(s) run the wrong way" >&2
  exit 1
fi
echo "check-layers: every include of src/ points down"
