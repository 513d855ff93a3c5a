#!/usr/bin/env python3
"""cmake/RulesClosure.cmake on small link graphs: each line of the table configures a project
(no compiler) whose targets link as the line says, and the check either lets the rules library
stand or refuses it, printing the path that reaches the window.

Usage: rules_closure_test.py <source folder> [cmake]"""
import os
import subprocess
import sys
import tempfile

# What every case has: Qt's libraries as Qt's CMake files declare them, a platform and domain
# below the rules, a report that links Qt Print Support privately (as a static library's
# private link reads: $<LINK_ONLY:...>), and a window library.
BASE = """
cmake_minimum_required(VERSION 3.25)
project(closure NONE)
foreach(m Core Gui Widgets PrintSupport Charts Network)
  add_library(Qt6::${m} INTERFACE IMPORTED)
  add_library(Qt::${m} ALIAS Qt6::${m})
endforeach()
set_property(TARGET Qt6::Gui PROPERTY INTERFACE_LINK_LIBRARIES Qt6::Core)
set_property(TARGET Qt6::Widgets PROPERTY INTERFACE_LINK_LIBRARIES Qt6::Core Qt6::Gui)
set_property(TARGET Qt6::PrintSupport PROPERTY INTERFACE_LINK_LIBRARIES Qt6::Core Qt6::Gui Qt6::Widgets)
set_property(TARGET Qt6::Charts PROPERTY INTERFACE_LINK_LIBRARIES Qt::Core Qt::Gui Qt::Widgets)
add_library(zorv_platform_core INTERFACE)
target_link_libraries(zorv_platform_core INTERFACE Qt6::Core)
add_library(zorv_platform_report INTERFACE)
set_property(TARGET zorv_platform_report PROPERTY INTERFACE_LINK_LIBRARIES zorv_platform_core Qt6::Gui
  "$<LINK_ONLY:Qt6::PrintSupport>")
add_library(zorv_domain INTERFACE)
target_link_libraries(zorv_domain INTERFACE zorv_platform_core)
add_library(zorv_x_ui INTERFACE)
target_link_libraries(zorv_x_ui INTERFACE Qt6::Widgets)
add_library(zorv_x_rules INTERFACE)
include({module})
"""

# (what the rules library links, the check passes?, a line the output must hold)
CASES = [
    ("zorv_domain", True, "zorv_x_rules: ok"),
    ("zorv_domain Qt6::Network", True, "zorv_x_rules: ok"),
    ("zorv_platform_report", True, "zorv_x_rules: ok (link only, privately below: Qt6::PrintSupport, Qt6::Widgets)"),
    ("zorv_x_ui", False, "zorv_x_rules: REFUSED zorv_x_rules -> zorv_x_ui"),
    ("Qt6::Widgets", False, "zorv_x_rules: REFUSED zorv_x_rules -> Qt6::Widgets"),
    ("Qt::Charts", False, "zorv_x_rules: REFUSED zorv_x_rules -> Qt6::Charts"),
    ("Qt6::PrintSupport", False, "zorv_x_rules: REFUSED zorv_x_rules -> Qt6::PrintSupport"),
    ("$<TARGET_NAME_IF_EXISTS:zorv_x_ui>", False, "zorv_x_rules: REFUSED zorv_x_rules -> zorv_x_ui"),
    # Received through a library below.
    ("zorv_domain\ntarget_link_libraries(zorv_domain INTERFACE Qt6::PrintSupport)", False,
     "zorv_x_rules: REFUSED zorv_x_rules -> zorv_domain -> Qt6::PrintSupport"),
    ("zorv_domain\nset_property(TARGET zorv_platform_report PROPERTY INTERFACE_LINK_LIBRARIES Qt6::PrintSupport)\n"
     "target_link_libraries(zorv_domain INTERFACE zorv_platform_report)", False,
     "zorv_x_rules: REFUSED zorv_x_rules -> zorv_domain -> zorv_platform_report -> Qt6::PrintSupport"),
    # A window library is refused even when only linked, privately, below.
    ("zorv_domain\nset_property(TARGET zorv_domain APPEND PROPERTY INTERFACE_LINK_LIBRARIES \"$<LINK_ONLY:zorv_x_ui>\")", False,
     "zorv_x_rules: REFUSED zorv_x_rules -> zorv_domain -> zorv_x_ui"),
    ("zorv_domain\nadd_library(zorv_lookup INTERFACE)\ntarget_link_libraries(zorv_domain INTERFACE zorv_lookup)", False,
     "zorv_x_rules: REFUSED zorv_x_rules -> zorv_domain -> zorv_lookup"),
]


def configure(cmake, folder, links, module):
    first, _, extra = links.partition("\n")
    text = BASE.replace("{module}", module) + extra + "\n"
    text += f'target_link_libraries(zorv_x_rules INTERFACE "{first}")\n' if first.startswith("$<") else \
        f"target_link_libraries(zorv_x_rules INTERFACE {first})\n"
    text += "zorv_check_rules_closure(zorv_domain zorv_x_rules)\n"
    os.makedirs(folder)
    with open(os.path.join(folder, "CMakeLists.txt"), "w", encoding="utf-8") as f:
        f.write(text)
    return subprocess.run([cmake, "-S", folder, "-B", os.path.join(folder, "build")], capture_output=True, text=True)


def main():
    source = sys.argv[1]
    cmake = sys.argv[2] if len(sys.argv) > 2 else "cmake"
    module = os.path.join(os.path.abspath(source), "cmake", "RulesClosure.cmake")
    failures = []
    with tempfile.TemporaryDirectory(prefix="rules-closure-") as tmp:
        for i, (links, passes, expected) in enumerate(CASES):
            r = configure(cmake, os.path.join(tmp, str(i)), links, module)
            out = r.stdout + r.stderr
            ok = (r.returncode == 0) == passes and any(l.endswith(expected) for l in out.splitlines())
            print(f"{'ok  ' if ok else 'FAIL'} {'passes' if passes else 'refused'}: {links.splitlines()[0]} -> {expected}")
            if not ok:
                failures.append(out)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
