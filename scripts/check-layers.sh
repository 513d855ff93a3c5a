#!/usr/bin/env bash
# The layers of src/ (see the layout in the README): an include may only point down.
#
#   app                       anything: it wires the windows of every subsystem together.
#   the subsystems' windows   <subsystem>/ui/ of registers, orders, pos, invoices, finance: siblings. Each includes
#                             its own windows, the rules of any subsystem and the layers below, never
#                             another subsystem's windows: those are opened through the main window's
#                             table (TfrmPrincipal::Modulos(), filled by app/Wiring.cpp).
#   foundation's windows      foundation/ui/: the base windows, the messages, the main window, the adapters: foundation's
#                             rules, lookup and the layers below; no other subsystem.
#   lookup                    the search controls: platform only.
#   the subsystems' rules     the files of src/<subsystem>/ itself (not ui/), without widgets. Bottom up:
#                             foundation, registers, orders, pos, invoices, finance; each includes the
#                             rules of those before it, tax, domain and platform.
#   tax                       domain and platform, no widget.
#   domain                    platform only, no widget.
#   platform                  nothing outside platform/ (it knows no table, rule or window of this
#                             system); platform/report draws pages without widgets.
# A widget is any header of Qt Widgets (<QWidget>, <QDialog>, <QtWidgets/...>) or the print
# dialogs of Qt Print Support, and our own platform/ui. Fails, listing each include that runs the
# wrong way; run by .ci/run before the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

# The subsystems with a rules library, bottom up.
subsystems="foundation registers orders pos invoices finance"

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
regras=$(mktemp)
fontes=$(mktemp)
trap 'rm -f "$regras" "$fontes"' EXIT
(cd src && find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's#^\./##') >"$fontes"

# The rules files of every subsystem: the sources of its folder (its windows are in ui/).
for s in $subsystems; do
  find "src/$s" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's#^src/##' >>"$regras"
done

out=$(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' src |
  awk -v wre="$widget_re" -v ordem="$subsystems" -v regras="$regras" -v fontes="$fontes" '
    BEGIN {
      while ((getline l < regras) > 0) regra[l] = 1
      while ((getline l < fontes) > 0) existe[l] = 1
      n = split(ordem, o, " ")
      for (i = 1; i <= n; i++) posto[o[i]] = i
    }
    # The layer of a path under src/: platform, platform/ui, platform/report, domain, tax, lookup,
    # app, <subsystem>:rules, <subsystem>:windows; "" outside src/ (Qt, the system).
    function camada(p,   partes, topo) {
      split(p, partes, "/"); topo = partes[1]
      if (topo == "platform") return partes[2] == "ui" ? "platform/ui" : (partes[2] == "report" ? "platform/report" : "platform")
      if (topo == "domain" || topo == "tax" || topo == "lookup" || topo == "app") return topo
      if (topo in posto && (p in existe)) return topo ((p in regra) ? ":rules" : ":windows")
      return ""
    }
    function nome(c) {
      if (c ~ /:rules$/) { sub(/:rules$/, "", c); return c " rules" }
      if (c ~ /:windows$/) { sub(/:windows$/, "", c); return c "/ui windows" }
      return c
    }
    # Why an include from layer de to layer para runs the wrong way; "" when it may.
    function erro(de, para, widget,   sd, sp) {
      if (de == "app" || de == "") return ""
      if (de ~ /^platform/) {
        if (para != "" && para !~ /^platform/) return "x"
        if (de == "platform/report" && widget) return "w"
        return ""
      }
      if (para == "app") return "x"
      if (de == "domain" || de == "tax" || de ~ /:rules$/) {
        if (widget) return "w"
        if (para == "" || para == de || para ~ /^platform/ || para == "domain") return ""
        if (para == "tax") return de == "domain" ? "x" : ""
        if (de ~ /:rules$/ && para ~ /:rules$/) {
          sd = de; sub(/:.*/, "", sd); sp = para; sub(/:.*/, "", sp)
          return posto[sp] <= posto[sd] ? "" : "x"
        }
        return "x"
      }
      if (de == "lookup") return (para == "" || para == "lookup" || para ~ /^platform/) ? "" : "x"
      # Windows.
      if (para == "" || para == de || para ~ /^platform/ || para == "domain" || para == "tax" || para == "lookup") return ""
      if (de == "foundation:windows") return para == "foundation:rules" ? "" : "x"
      if (para ~ /:rules$/ || para == "foundation:windows") return ""
      return "x"
    }
    {
      arquivo = $0; sub(/:.*/, "", arquivo)
      resto = substr($0, length(arquivo) + 2); ln = resto; sub(/:.*/, "", ln)
      inc = resto; sub(/^[^<"]*[<"]/, "", inc); sub(/[>"].*$/, "", inc)
      p = substr(arquivo, 5); dir = p; sub(/\/[^\/]*$/, "", dir)
      alvo = inc
      if (resto ~ /#[[:space:]]*include[[:space:]]*"/ && ((dir "/" inc) in existe)) alvo = dir "/" inc
      de = camada(p); para = camada(alvo)
      widget = (inc ~ wre) || para == "platform/ui"
      e = erro(de, para, widget)
      if (e == "w") printf "%s:%s: %s must not include the widget header <%s>\n", arquivo, ln, nome(de), inc
      else if (e == "x") printf "%s:%s: %s must not include \"%s\" (%s)\n", arquivo, ln, nome(de), inc, nome(para)
    }')
if [ -n "$out" ]; then
  echo "$out"
  falhas=$((falhas + $(wc -l <<<"$out")))
fi

if [ "$falhas" -gt 0 ]; then
  echo "check-layers: $falhas include(s) run the wrong way" >&2
  exit 1
fi
echo "check-layers: every include of src/ points down"
