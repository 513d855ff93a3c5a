#pragma once
// The texts of the schema update scripts, one per catalogue version, as the lines the
// splitters of TFrmAtualizaBanco read. Kept apart from the runner so the catalogue reads as
// SQL. Names longer than Firebird 3's 31 characters are shortened (see the catalogue).

namespace uAtualizarBanco {

extern const char* const ScriptV002;
extern const char* const ScriptV003;
extern const char* const ScriptV004;
extern const char* const ScriptV006;
extern const char* const ScriptV007;
extern const char* const ScriptV008;
extern const char* const ScriptV009;
extern const char* const ScriptV010;
extern const char* const ScriptV011;
extern const char* const ScriptV012;
extern const char* const ScriptV013;
extern const char* const ScriptV014;
extern const char* const ScriptV015;
extern const char* const ScriptV016;
extern const char* const ScriptV017;
extern const char* const ScriptV018;
extern const char* const ScriptV019;
extern const char* const ScriptV020;
extern const char* const ScriptV021;
extern const char* const ScriptV022;
extern const char* const ScriptV024;
extern const char* const ScriptV025;
extern const char* const ScriptV026;
extern const char* const ScriptV027;
extern const char* const PreparoV027;
extern const char* const ScriptV028;
extern const char* const ScriptV029;
extern const char* const ScriptV035;
extern const char* const ScriptV036;
extern const char* const ScriptV037;
extern const char* const ScriptV038;
extern const char* const ScriptV039;
extern const char* const ScriptV040;
extern const char* const ScriptV042;
extern const char* const ScriptV043;
extern const char* const ScriptV044;
extern const char* const ScriptV045;
extern const char* const ScriptV046;
extern const char* const ScriptV047;
extern const char* const PreparoV048;
extern const char* const ScriptV048;
extern const char* const ScriptV051;

} // namespace uAtualizarBanco
