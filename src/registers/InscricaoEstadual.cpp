// The state registration (inscrição estadual) of the 27 states: lengths, prefixes and check
// digits of each state's rule, and the written form of each state.
//
// Notation: the digits are counted from the left; a weight list multiplies the digits from the
// first one on; "mod 11" maps a remainder r to 0 when r < 2 and to 11 - r otherwise.
#include "DocumentosFiscais.h"

#include <initializer_list>

namespace zorv::registers {

namespace {

// The digits of the registration with its punctuation taken out; empty when anything else is
// in it. A leading "P" (rural producer of São Paulo) is kept.
QString limparIE(const QString& texto)
{
    // An empty result makes valida refuse the number, so one foreign character is enough: "12A"
    // gives an empty text, and so does a "P" after the first position.
    QString out;
    const QString t = texto.trimmed().toUpper();
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            out += c;
        else if (c == u'P' && out.isEmpty() && i == 0)
            out += c;
        else if (c != u' ' && c != u'.' && c != u'-' && c != u'/')
            return {};
    }
    return out;
}

// Positions count from 1, and the caller must have checked the length, since d.at() needs a valid
// index. A "P" would give -1, which is why the rural rule starts summing at position 2.
int dig(const QString& d, int pos)
{
    return d.at(pos - 1).digitValue();
}

// Sum of the digits from position `inicio` (1-based) times the weights, in order.
int soma(const QString& d, std::initializer_list<int> pesos, int inicio = 1)
{
    int s = 0;
    int pos = inicio;
    for (const int p : pesos) s += dig(d, pos++) * p;
    return s;
}

// A sum of 24 leaves 2 and gives 9; a sum of 23 leaves 1 and gives 0, so the result is one digit
// from 0 to 9.
int mod11(int s)
{
    const int r = s % 11;
    return r < 2 ? 0 : 11 - r;
}

bool prefixo(const QString& d, std::initializer_list<const char*> aceitos)
{
    for (const char* p : aceitos)
        if (d.startsWith(QLatin1String(p))) return true;
    return false;
}

// The second check digit also covers the first, with weight 2. For "0100000000082" the first sum
// is 3, giving 8; the second is 4 + 8 * 2 = 20, which leaves 9 and gives 2.
bool ieAC_DF(const QString& d)
{
    if (d.size() != 13) return false;
    const int dv1 = mod11(soma(d, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    if (dv1 != dig(d, 12)) return false;
    return mod11(soma(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == dig(d, 13);
}

// Nine digits, weights 9..2 over the first eight, mod 11.
bool padrao9(const QString& d)
{
    return d.size() == 9 && mod11(soma(d, {9, 8, 7, 6, 5, 4, 3, 2})) == dig(d, 9);
}

// Multiplying by 10 before the remainder gives the same digit as mod11, with the final % 10
// turning 10 into 0. For "240000005" the sum is 50, and 500 % 11 is 5.
bool ieAL(const QString& d)
{
    if (d.size() != 9 || !prefixo(d, {"24"})) return false;
    return (soma(d, {9, 8, 7, 6, 5, 4, 3, 2}) * 10) % 11 % 10 == dig(d, 9);
}

// The first eight digits, read as a number, choose a constant p added to the sum and the digit dd
// used when the result is 11. For "030000004" the base 3000000 takes p = 5: 24 + 5 = 29 leaves 7,
// and 11 - 7 is 4.
bool ieAP(const QString& d)
{
    if (d.size() != 9 || !prefixo(d, {"03"})) return false;
    const int base = d.left(8).toInt();
    int p = 0, dd = 0;
    if (base <= 3017000) {
        p = 5;
    } else if (base <= 3019022) {
        p = 9;
        dd = 1;
    }
    int dv = 11 - (p + soma(d, {9, 8, 7, 6, 5, 4, 3, 2})) % 11;
    if (dv == 10)
        dv = 0;
    else if (dv == 11)
        dv = dd;
    return dv == dig(d, 9);
}

bool ieAM(const QString& d)
{
    if (d.size() != 9) return false;
    const int s = soma(d, {9, 8, 7, 6, 5, 4, 3, 2});
    // Each weight is at least 2, so a sum below 2 means that the first eight digits are all zeros.
    return s >= 2 && mod11(s) == dig(d, 9);
}

// The modulus depends on one digit: 6, 7 and 9 use mod 11, the others mod 10. It is the first
// digit in the eight-digit form and the second in the nine-digit one. For "10000063" the selector
// is 1: the sum 7 gives the last digit 3, then 8 + 3 * 2 = 14 gives 6 for the digit before it.
bool ieBA(const QString& d)
{
    const int n = int(d.size());
    if (n != 8 && n != 9) return false;
    const int seletor = dig(d, n == 8 ? 1 : 2);
    const bool modulo10 = seletor != 6 && seletor != 7 && seletor != 9;
    auto calc = [modulo10](int s) {
        if (modulo10) return s % 10 == 0 ? 0 : 10 - s % 10;
        return mod11(s);
    };
    // The last digit is computed first, over the base; the other one over the base and it.
    const int base = n - 2;
    int s2 = 0;
    for (int i = 1; i <= base; ++i) s2 += dig(d, i) * (base + 2 - i);
    const int dv2 = calc(s2);
    if (dv2 != dig(d, n)) return false;
    int s1 = 0;
    for (int i = 1; i <= base; ++i) s1 += dig(d, i) * (base + 3 - i);
    s1 += dv2 * 2;
    return calc(s1) == dig(d, n - 1);
}

// Accepts the prefixes 10, 11 and 20 to 29. A remainder of 1 gives 1 inside one range of bases and
// 0 outside it, and a single base accepts either 0 or 1 as its check digit.
bool ieGO(const QString& d)
{
    if (d.size() != 9) return false;
    const int pre = d.left(2).toInt();
    if (pre != 10 && pre != 11 && (pre < 20 || pre > 29)) return false;
    const int base = d.left(8).toInt();
    if (base == 11094402) return dig(d, 9) == 0 || dig(d, 9) == 1;
    const int r = soma(d, {9, 8, 7, 6, 5, 4, 3, 2}) % 11;
    int dv = 0;
    if (r == 1)
        dv = (base >= 10103105 && base <= 10119997) ? 1 : 0;
    else if (r > 1)
        dv = 11 - r;
    return dv == dig(d, 9);
}

bool ieMT(const QString& d0)
{
    if (d0.size() < 9 || d0.size() > 11) return false;
    // Zeros on the left let one weight list serve the three lengths: "123456789" is checked as
    // "00123456789".
    const QString d = d0.rightJustified(11, u'0');
    return mod11(soma(d, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == dig(d, 11);
}

// For "062.307.904/0081" a zero goes in after the third digit, and the products by 1 and 2 are
// added digit by digit (9 * 2 = 18 counts as 9). The total 32 gives 8. The second sum runs over
// the twelve original digits, without the inserted zero: 219 leaves 10 and gives 1.
bool ieMG(const QString& d)
{
    if (d.size() != 13) return false;
    const QString com0 = d.left(3) + u'0' + d.mid(3, 8);
    int s = 0;
    for (int i = 0; i < 12; ++i) {
        const int produto = com0.at(i).digitValue() * (i % 2 == 0 ? 1 : 2);
        s += produto / 10 + produto % 10;
    }
    const int dv1 = (10 - s % 10) % 10;
    if (dv1 != dig(d, 12)) return false;
    return mod11(soma(d, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2})) == dig(d, 13);
}

bool iePR(const QString& d)
{
    if (d.size() != 10) return false;
    return mod11(soma(d, {3, 2, 7, 6, 5, 4, 3, 2})) == dig(d, 9) && mod11(soma(d, {4, 3, 2, 7, 6, 5, 4, 3, 2})) == dig(d, 10);
}

// A remainder turned into 11 - r, and 10 or 11 into 0 or 1 (Pernambuco's old numbers, Rondônia).
int menos10(int s)
{
    // Differs from mod11 when nothing remains: a sum of 22 gives 1 here and 0 there.
    const int dv = 11 - s % 11;
    return dv > 9 ? dv - 10 : dv;
}

bool iePE(const QString& d)
{
    if (d.size() == 9)
        return mod11(soma(d, {8, 7, 6, 5, 4, 3, 2})) == dig(d, 8) && mod11(soma(d, {9, 8, 7, 6, 5, 4, 3, 2})) == dig(d, 9);
    if (d.size() == 14) return menos10(soma(d, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2})) == dig(d, 14);
    return false;
}

bool ieRJ(const QString& d)
{
    return d.size() == 8 && mod11(soma(d, {2, 7, 6, 5, 4, 3, 2})) == dig(d, 8);
}

// The same arithmetic as ieAL; the ten-digit form only adds a weight of 10 in front.
bool ieRN(const QString& d)
{
    if (!prefixo(d, {"20"})) return false;
    int s = 0;
    if (d.size() == 9)
        s = soma(d, {9, 8, 7, 6, 5, 4, 3, 2});
    else if (d.size() == 10)
        s = soma(d, {10, 9, 8, 7, 6, 5, 4, 3, 2});
    else
        return false;
    return (s * 10) % 11 % 10 == dig(d, int(d.size()));
}

bool ieRS(const QString& d)
{
    return d.size() == 10 && mod11(soma(d, {2, 9, 8, 7, 6, 5, 4, 3, 2})) == dig(d, 10);
}

bool ieRO(const QString& d)
{
    if (d.size() == 14) return menos10(soma(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == dig(d, 14);
    // The first three digits are not covered by the check. In "123000019" only digits 4 to 8
    // count: 1 * 2 = 2, and 11 - 2 is 9.
    if (d.size() == 9) return menos10(soma(d, {6, 5, 4, 3, 2}, 4)) == dig(d, 9);
    return false;
}

// The remainder by 9 is itself the check digit: "240000001" sums 2 + 8 = 10, which leaves 1.
bool ieRR(const QString& d)
{
    return d.size() == 9 && prefixo(d, {"24"}) && soma(d, {1, 2, 3, 4, 5, 6, 7, 8}) % 9 == dig(d, 9);
}

bool ieSP(const QString& d)
{
    if (d.startsWith(u'P')) {
        // P, then 0 and seven digits, the check digit, three digits not checked.
        if (d.size() != 13 || d.at(1) != u'0') return false;
        return soma(d, {1, 3, 4, 5, 6, 7, 8, 10}, 2) % 11 % 10 == dig(d, 10);
    }
    if (d.size() != 12) return false;
    return soma(d, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10 == dig(d, 9)
           && soma(d, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10 == dig(d, 12);
}

bool ieTO(const QString& d)
{
    if (d.size() == 9) return padrao9(d);
    if (d.size() != 11) return false;
    const QString tipo = d.mid(2, 2);
    if (tipo != u"01" && tipo != u"02" && tipo != u"03" && tipo != u"99") return false;
    // The type in positions 3 and 4 has no part in the check digit: "29010000009" is checked as
    // "290000009", whose sum 90 leaves 2 and gives 9.
    const QString sem = d.left(2) + d.mid(4);
    return mod11(soma(sem, {9, 8, 7, 6, 5, 4, 3, 2})) == dig(sem, 9);
}

// Expects `d` as limparIE returns it and `uf` trimmed and in upper case, since the comparisons are
// exact.
bool valida(const QString& d, const QString& uf)
{
    if (d.isEmpty()) return false;
    // Keeps the "P" away from the rules of the other states, which take every character as a
    // digit.
    if (d.startsWith(u'P') && uf != u"SP") return false;
    // Zeros alone would satisfy several rules, since a sum of 0 gives the check digit 0.
    if (!d.startsWith(u'P') && d.count(u'0') == d.size()) return false;
    if (uf == u"AC") return prefixo(d, {"01"}) && ieAC_DF(d);
    if (uf == u"DF") return prefixo(d, {"07", "08"}) && ieAC_DF(d);
    if (uf == u"AL") return ieAL(d);
    if (uf == u"AP") return ieAP(d);
    if (uf == u"AM") return ieAM(d);
    if (uf == u"BA") return ieBA(d);
    if (uf == u"GO") return ieGO(d);
    if (uf == u"MA") return prefixo(d, {"12"}) && padrao9(d);
    if (uf == u"MS") return prefixo(d, {"28"}) && padrao9(d);
    if (uf == u"PA") return prefixo(d, {"15", "75", "76", "77", "78", "79"}) && padrao9(d);
    if (uf == u"CE" || uf == u"ES" || uf == u"PB" || uf == u"PI" || uf == u"SC" || uf == u"SE") return padrao9(d);
    if (uf == u"MT") return ieMT(d);
    if (uf == u"MG") return ieMG(d);
    if (uf == u"PR") return iePR(d);
    if (uf == u"PE") return iePE(d);
    if (uf == u"RJ") return ieRJ(d);
    if (uf == u"RN") return ieRN(d);
    if (uf == u"RS") return ieRS(d);
    if (uf == u"RO") return ieRO(d);
    if (uf == u"RR") return ieRR(d);
    if (uf == u"SP") return ieSP(d);
    if (uf == u"TO") return ieTO(d);
    return false;
}

bool isento(const QString& texto)
{
    return texto.trimmed().compare(u"ISENTO", Qt::CaseInsensitive) == 0;
}

// The mask of a registration of `n` characters in state `uf`; "#" stands for a character.
QString mascara(const QString& uf, qsizetype n, bool rural)
{
    if (rural) return QStringLiteral("P-########.#/###");
    struct Forma {
        const char* uf;
        int tamanho;
        const char* mascara;
    };
    // The number of "#" in each mask must equal `tamanho`, because formatarIE takes one character
    // of the number for each.
    static const Forma formas[] = {
        {"AC", 13, "##.###.###/###-##"},  {"DF", 13, "##.###.###/###-##"}, {"AM", 9, "##.###.###-#"},
        {"BA", 8, "######-##"},           {"BA", 9, "#######-##"},         {"CE", 9, "########-#"},
        {"ES", 9, "###.###.##-#"},        {"GO", 9, "##.###.###-#"},       {"MA", 9, "##.###.###-#"},
        {"MT", 9, "########-#"},          {"MT", 10, "#########-#"},       {"MT", 11, "##########-#"},
        {"MS", 9, "##.###.###-#"},        {"MG", 13, "###.###.###/####"},  {"PA", 9, "##-######-#"},
        {"PB", 9, "########-#"},          {"PR", 10, "###.#####-##"},      {"PE", 9, "#######-##"},
        {"PE", 14, "##.#.###.#######-#"}, {"PI", 9, "########-#"},         {"RJ", 8, "##.###.##-#"},
        {"RN", 9, "##.###.###-#"},        {"RN", 10, "##.#.###.###-#"},    {"RS", 10, "###/#######"},
        {"RO", 14, "#############-#"},    {"RO", 9, "###.#####-#"},        {"RR", 9, "########-#"},
        {"SC", 9, "###.###.###"},         {"SP", 12, "###.###.###.###"},   {"SE", 9, "########-#"},
        {"TO", 9, "##.###.###-#"},
    };
    for (const Forma& f : formas)
        if (uf == QLatin1String(f.uf) && n == f.tamanho) return QString::fromLatin1(f.mascara);
    // Valid numbers of AL and AP and the eleven-digit form of TO have no entry above, so they are
    // written as bare digits.
    return QString(n, u'#');
}

} // namespace

// No zeros are added here: "1310100" is refused, although formatarCEP would write it as
// "01310-100".
bool cepValido(const QString& texto)
{
    int digitos = 0;
    for (const QChar c : texto) {
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            ++digitos;
        else if (c != u' ' && c != u'.' && c != u'-')
            return false;
    }
    return digitos == 8;
}

bool ieValida(const QString& texto, const QString& uf)
{
    // Tested before the cleaning, because limparIE returns an empty text for a word.
    if (isento(texto)) return true;
    return valida(limparIE(texto), uf.trimmed().toUpper());
}

QString formatarIE(const QString& texto, const QString& uf)
{
    if (isento(texto)) return QStringLiteral("ISENTO");
    const QString u = uf.trimmed().toUpper();
    const QString d = limparIE(texto);
    if (!valida(d, u)) return texto;
    const bool rural = d.startsWith(u'P');
    const QString m = mascara(u, d.size(), rural);
    QString out;
    // The rural mask already holds the literal "P", so copying starts at the character after it.
    int i = rural ? 1 : 0;
    for (const QChar c : m) {
        if (c == u'#')
            out += d.at(i++);
        else
            out += c;
    }
    return out;
}

} // namespace zorv::registers
