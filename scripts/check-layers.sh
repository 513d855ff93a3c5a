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
#                             system); no widget outside platform/ui; platform/report draws pages and
#                             drives a printer (QPrinter) without widgets.
# A widget is any header of Qt Widgets, Qt Charts and Qt OpenGL Widgets, the dialogs and widgets of
# Qt Print Support (<QPrintDialog>, <QPrintPreviewWidget>...), each module's own header
# (<QtWidgets>, <QtPrintSupport>) and our own platform/ui; the rest of Qt Print Support (<QPrinter>)
# belongs to platform/report alone. Headers are named as Qt installs them: <QWidget>, <qwidget.h>,
# <QtWidgets/QWidget>. Paths with "." and ".." are resolved before they are judged. Fails, listing
# each include that runs the wrong way; run by .ci/run once the dependencies are installed (the
# list of Qt's headers is read from the installed Qt).
set -euo pipefail
cd "$(dirname "$0")/.."

# The subsystems with a rules library, bottom up.
subsystems="foundation registers orders pos invoices finance"

# Qt's headers as installed.
qt_headers=""
for q in qtpaths6 qtpaths qmake6; do
  if command -v "$q" >/dev/null 2>&1; then
    qt_headers=$("$q" --query QT_INSTALL_HEADERS 2>/dev/null || "$q" -query QT_INSTALL_HEADERS 2>/dev/null || true)
    [ -d "$qt_headers/QtWidgets" ] && break
    qt_headers=""
  fi
done
if [ -z "$qt_headers" ]; then
  for d in /usr/include/x86_64-linux-gnu/qt6 /usr/include/aarch64-linux-gnu/qt6 /usr/include/qt6; do
    [ -d "$d/QtWidgets" ] && { qt_headers=$d; break; }
  done
fi
if [ -z "$qt_headers" ] || [ ! -d "$qt_headers/QtPrintSupport" ] || [ ! -d "$qt_headers/QtCharts" ]; then
  echo "check-layers: Qt's headers (QtWidgets, QtPrintSupport, QtCharts) are not installed; run scripts/install-deps.sh first" >&2
  exit 2
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# qt.txt: "<kind> <name>" per header: kind "widget" or "print" (Print Support without a widget),
# or "ok" for a name another module also has (<qaction.h> is Qt GUI's too): only its module-
# qualified form is judged then.
{
  for m in QtWidgets QtCharts QtOpenGLWidgets; do
    [ -d "$qt_headers/$m" ] || continue
    echo "widget $m"
    find "$qt_headers/$m" -maxdepth 1 -type f -printf "widget $m/%f\nwidget %f\n"
  done
  echo "widget QtPrintSupport"
  find "$qt_headers/QtPrintSupport" -maxdepth 1 -type f -printf '%f\n' | while read -r f; do
    case "$f" in
      *[Dd]ialog* | *[Ww]idget* | QtPrintSupport | QtPrintSupportDepends) k=widget ;;
      *) k=print ;;
    esac
    echo "$k QtPrintSupport/$f"
    echo "$k $f"
  done
  for m in "$qt_headers"/Qt*; do
    case "$(basename "$m")" in QtWidgets | QtCharts | QtOpenGLWidgets | QtPrintSupport) continue ;; esac
    find "$m" -maxdepth 1 -type f -printf 'ok %f\n'
  done
} >"$tmp/qt.txt"

(cd src && find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's#^\./##') >"$tmp/fontes"

out=$(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' src |
  awk -v ordem="$subsystems" -v qt="$tmp/qt.txt" -v fontes="$tmp/fontes" '
    BEGIN {
      while ((getline l < qt) > 0) {
        k = substr(l, 1, index(l, " ") - 1); h = substr(l, index(l, " ") + 1)
        # A name with two kinds keeps the stricter; one that a module without widgets also has is
        # judged only in its qualified form.
        if (k == "ok") { comum[h] = 1; continue }
        if (!(h in qtk) || k == "widget") qtk[h] = k
      }
      for (h in comum) if (index(h, "/") == 0) delete qtk[h]
      while ((getline l < fontes) > 0) existe[l] = 1
      n = split(ordem, o, " ")
      for (i = 1; i <= n; i++) posto[o[i]] = i
    }
    # The path with "." and ".." resolved; "" when it climbs above its root.
    function normal(p,   partes, n, i, pilha, k, r) {
      n = split(p, partes, "/"); k = 0
      for (i = 1; i <= n; i++) {
        if (partes[i] == "" || partes[i] == ".") continue
        if (partes[i] == "..") { if (k == 0) return ""; k--; continue }
        pilha[++k] = partes[i]
      }
      r = ""
      for (i = 1; i <= k; i++) r = r (i > 1 ? "/" : "") pilha[i]
      return r
    }
    # The layer of a path under src/: platform, platform/ui, platform/report, domain, tax, lookup,
    # app, <subsystem>:rules, <subsystem>:windows; "" outside src/ (Qt, the system).
    function camada(p,   partes, topo) {
      split(p, partes, "/"); topo = partes[1]
      if (topo == "platform") return partes[2] == "ui" ? "platform/ui" : (partes[2] == "report" ? "platform/report" : "platform")
      if (topo == "domain" || topo == "tax" || topo == "lookup" || topo == "app") return topo
      if (topo in posto && index(p, "/") > 0) return topo (partes[2] == "ui" ? ":windows" : ":rules")
      return ""
    }
    function nome(c) {
      if (c ~ /:rules$/) { sub(/:rules$/, "", c); return c " rules" }
      if (c ~ /:windows$/) { sub(/:windows$/, "", c); return c "/ui windows" }
      return c
    }
    # Why an include from layer de to layer para runs the wrong way; "" when it may. qk: the Qt
    # kind of the header ("widget", "print" or "").
    function erro(de, para, qk,   sd, sp) {
      if (de == "app" || de == "") return ""
      if (para == "platform/ui") qk = "widget"
      if (de == "platform/ui") return (para != "" && para !~ /^platform/) ? "x" : ""
      if (de ~ /^platform/) {
        if (para != "" && para !~ /^platform/) return "x"
        if (qk == "widget" || (qk == "print" && de != "platform/report")) return "w"
        return ""
      }
      if (para == "app") return "x"
      if (de == "domain" || de == "tax" || de ~ /:rules$/) {
        if (qk != "") return "w"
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
      p = substr(arquivo, 5); dir = p; sub(/\/?[^\/]*$/, "", dir)
      alvo = ""
      if (resto ~ /#[[:space:]]*include[[:space:]]*"/) {
        # Beside the including file first, then from src/ (the include root).
        perto = normal((dir == "" ? "" : dir "/") inc)
        if (perto != "" && (perto in existe)) alvo = perto
        else if (index(inc, "..") > 0 || index(inc, "./") == 1) alvo = perto
        else alvo = normal(inc)
      } else if (index(inc, "/") > 0) {
        alvo = normal(inc)
      }
      de = camada(p); para = (alvo == "" ? "" : camada(alvo))
      # A header of Qt (not one of ours that happens to share a name).
      qk = (para == "" && (inc in qtk)) ? qtk[inc] : ""
      e = erro(de, para, qk)
      if (e == "w") printf "%s:%s: %s must not include the widget header <%s>\n", arquivo, ln, nome(de), inc
      else if (e == "x") printf "%s:%s: %s must not include \"%s\" (%s)\n", arquivo, ln, nome(de), inc, nome(para)
    }')
if [ -n "$out" ]; then
  echo "$out"
  echo "check-layers: $(wc -l <<<"$out") include(s) run the wrong way" >&2
  exit 1
fi
echo "check-layers: every include of src/ points down"
