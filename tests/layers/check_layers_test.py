#!/usr/bin/env python3
"""scripts/check-layers.sh against lines injected into a copy of src/: each line of the table is
either refused (the check fails and names the file and line) or allowed (the check passes).

Usage: check_layers_test.py <source folder>"""
import os
import shutil
import subprocess
import sys
import tempfile

# (file under src/, line appended to it, refused?)
CASES = [
    # Widgets in rules, in the shared rules and in the platform below the windows.
    ("registers/TProdutoDados.cpp", "#include <QInputDialog>", True),
    ("registers/TProdutoDados.cpp", "#include <QDialogButtonBox>", True),
    ("domain/TFormatos.cpp", "#include <QtWidgets>", True),
    ("domain/TFormatos.cpp", "#include <QtWidgets/qwidget.h>", True),
    ("tax/TImpostoItem.cpp", "#include <qmessagebox.h>", True),
    ("pos/TModuloPDV.cpp", "#include <QtPrintSupport/QPrintDialog>", True),
    ("pos/TModuloPDV.cpp", "#include <QPrinter>", True),
    ("pos/TModuloPDV.cpp", "#include <QtPrintSupport>", True),
    ("finance/TdmDashboard.cpp", "#include <QChartView>", True),
    ("finance/TdmDashboard.cpp", "#include <QtCharts/QChart>", True),
    ("platform/db/Query.cpp", "#include <QWidget>", True),
    ("platform/core/Money.cpp", "#include <QPrinterInfo>", True),
    ("platform/report/Canvas.cpp", "#include <QPrintPreviewDialog>", True),
    ("platform/report/Canvas.cpp", "#include <QPrinter>", False),
    ("domain/TFormatos.cpp", "#include <QGuiApplication>", False),
    ("domain/TFormatos.cpp", "#include <QtGui>", False),
    ("domain/TFormatos.cpp", "#include <qaction.h>", False),  # Qt GUI's as well
    # Rules reaching windows, through ".." or beside them.
    ("registers/TProdutoDados.cpp", '#include "../foundation/ui/TfrmPrincipal.h"', True),
    ("registers/TProdutoDados.cpp", '#include "../foundation/TfrmPrincipal.h"', False),  # no such file: rules
    ("registers/TProdutoDados.cpp", '#include "ui/TFrmCadProdutos.h"', True),
    ("registers/TProdutoDados.cpp", '#include "./ui/../ui/TFrmCadProdutos.h"', True),
    ("registers/TProdutoDados.cpp", '#include "../platform/ui/Modal.h"', True),
    ("domain/TFormatos.cpp", '#include "../pos/TModuloPDV.h"', True),
    ("registers/TProdutoDados.cpp", '#include "../pos/TModuloPDV.h"', True),  # rules above
    ("pos/TModuloPDV.cpp", '#include "../registers/TProdutoDados.h"', False),  # rules below
    ("pos/TModuloPDV.cpp", '#include "registers/TProdutoDados.h"', False),
    ("lookup/TIDBEdit.cpp", '#include "../pos/TModuloPDV.h"', True),
    ("platform/core/Money.cpp", '#include "../../domain/TFormatos.h"', True),
    ("platform/core/Money.cpp", '#include "../db/Query.h"', False),
    # Windows: a sibling subsystem's window never, its rules and the layers below always.
    ("registers/ui/TFrmCadProdutos.cpp", '#include "../../pos/ui/TFrmPDV.h"', True),
    ("registers/ui/TFrmCadProdutos.cpp", '#include "pos/ui/TFrmPDV.h"', True),
    ("invoices/ui/TFrmCadNFe.cpp", '#include "../../orders/ui/../ui/TFrmPedidoVendas.h"', True),
    ("foundation/ui/TfrmPrincipal.cpp", '#include "../../registers/ui/TFrmCadProdutos.h"', True),
    ("registers/ui/TFrmCadProdutos.cpp", '#include "../TProdutoDados.h"', False),
    ("registers/ui/TFrmCadProdutos.cpp", '#include "../../pos/TModuloPDV.h"', False),
    ("registers/ui/TFrmCadProdutos.cpp", '#include "../../foundation/ui/TfrmPrincipal.h"', False),
    ("registers/ui/TFrmCadProdutos.cpp", "#include <QInputDialog>", False),
    ("app/Wiring.cpp", '#include "../registers/ui/TFrmCadProdutos.h"', False),
]


def run_check(root):
    return subprocess.run(["bash", os.path.join(root, "scripts", "check-layers.sh")], capture_output=True, text=True)


def main():
    source = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="check-layers-") as tmp:
        shutil.copytree(os.path.join(source, "src"), os.path.join(tmp, "src"))
        os.makedirs(os.path.join(tmp, "scripts"))
        shutil.copy(os.path.join(source, "scripts", "check-layers.sh"), os.path.join(tmp, "scripts"))
        base = run_check(tmp)
        if base.returncode != 0:
            print("the untouched copy is refused:\n" + base.stdout + base.stderr)
            return 1
        # Every line of the table at once, each on a line of its own at its file's end: the check
        # lists every include it refuses, by file and line.
        where = []
        for path, line, _ in CASES:
            full = os.path.join(tmp, "src", path)
            with open(full, encoding="utf-8") as f:
                text = f.read()
            if not text.endswith("\n"):
                text += "\n"
            text += line + "\n"
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
            where.append(f"src/{path}:{text.count(chr(10))}:")
        r = run_check(tmp)
    failures = []
    for (path, line, refused), at in zip(CASES, where):
        named = any(out.startswith(at) for out in r.stdout.splitlines())
        print(f"{'refused' if named else 'allowed'}: {path}: {line}")
        if named != refused:
            failures.append(f"{'allowed' if refused else 'refused'}, expected {'refused' if refused else 'allowed'}: {path}: {line}")
    if r.returncode != 1:
        failures.append(f"check-layers ended with {r.returncode}, expected 1")
    listed = [out for out in r.stdout.splitlines() if out.startswith("src/")]
    if len(listed) != sum(1 for c in CASES if c[2]):
        failures.append("check-layers refused lines the table did not inject:\n" + r.stdout)
    for f in failures:
        print("FAIL " + f)
    if failures:
        print(r.stdout + r.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
