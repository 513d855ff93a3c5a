#pragma once
// 1D barcodes through zint, as the bars of one row: EAN-13, Code 128 (the access key of an
// NF-e is all digits, so zint writes it in set C as the DANFE requires).
#include <QByteArray>
#include <QString>

#include <vector>

namespace zorv::report {

struct BarcodeBars {
    enum class Type { Ean13, Code128 };
    double widthModules = 0; // the symbol's width, quiet zones zint adds included
    int modules = 0; // zint's count of modules
    struct Bar {
        double x; // from the symbol's left edge, in modules
        double width; // in modules
    };
    std::vector<Bar> bars;

    // Throws ArgumentError when zint refuses the data (a wrong EAN-13 check digit, a
    // character Code 128 cannot hold...).
    static BarcodeBars encode(Type type, const QString& data);
};

} // namespace zorv::report
