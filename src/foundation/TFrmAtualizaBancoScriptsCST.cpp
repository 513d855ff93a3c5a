// Rows of the IBS/CBS classification table (CAD_CST_IBS_CBS): the first form's CST list
// (version 23) and the CST x cClassTrib table of the final form in five parts (versions 30 to
// 34, 30 + 40 + 25 + 21 + 29 = 145 rows, valid from 2026-01-01). The joined-lines splitter
// reads the five parts: a statement ends on a line ending in ";".
#include "TFrmAtualizaBancoScripts.h"

namespace uAtualizarBanco {

// Loads 26 CST rows after a DELETE that empties the table, so the fixed IDs 1 to 26 cannot clash
// with earlier rows and a rerun gives the same list. Running it after versions 30 to 34 would wipe
// their rows too. Flags here are the texts 'SIM' and 'NAO', not the 0 and 1 of the later scripts,
// and there is no CCLASSTRIB. IDs do not follow code order: '830' is 19 and '001' is 20. A
// namespace-scope const pointer has internal linkage unless an extern declaration is already in
// scope, so other units need that declaration to reach it.
const char* const ScriptV023 = R"SQL(
DELETE FROM CAD_CST_IBS_CBS;
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (1, '000', 'Tributação integral', 'Tributação integral pelo IBS e pela CBS', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (2, '010', 'Tributação com alíquotas uniformes', 'Operações com alíquotas uniformes nacionais ou setoriais', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (3, '011', 'Tributação com alíquotas uniformes reduzidas', 'Operações com alíquotas uniformes setoriais reduzidas', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (4, '200', 'Alíquota reduzida', 'Operações com redução de alíquota', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (5, '210', 'Alíquota reduzida com redutor de base de cálculo', 'Redução de alíquota com redutor de base de cálculo', 'AMBAS', 'SIM', 'Padrão', 'SIM', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (6, '220', 'Alíquota fixa', 'Operações com alíquota fixa', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (7, '221', 'Alíquota fixa proporcional', 'Operações com alíquota fixa proporcional', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (8, '222', 'Redução de base de cálculo', 'Operações com redução de base de cálculo', 'AMBAS', 'SIM', 'Padrão', 'SIM', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (9, '400', 'Isenção', 'Operações isentas', 'AMBAS', 'NAO', 'Padrão', 'NAO', 'NAO', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (10, '410', 'Imunidade e não incidência', 'Operações imunes ou fora do campo de incidência', 'AMBAS', 'NAO', 'Padrão', 'NAO', 'NAO', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (11, '510', 'Diferimento', 'Operações com diferimento', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (12, '515', 'Diferimento com redução de alíquota', 'Operações com diferimento e redução de alíquota', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (13, '550', 'Suspensão', 'Operações com suspensão', 'AMBAS', 'NAO', 'Padrão', 'NAO', 'NAO', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (14, '620', 'Tributação monofásica', 'Tributação monofásica sobre combustíveis', 'AMBAS', 'NAO', 'Padrão', 'NAO', 'NAO', 'NAO', 'SIM', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (15, '800', 'Transferência de crédito', 'Transferência de crédito', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (16, '810', 'Ajuste de IBS na ZFM', 'Ajuste de IBS na Zona Franca de Manaus', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (17, '811', 'Ajustes', 'Ajustes de apuração', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (18, '820', 'Tributação em declaração de regime específico', 'Tributação informada em declaração de regime específico', 'AMBAS', 'NAO', 'Padrão', 'NAO', 'NAO', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (19, '830', 'Exclusão da base de cálculo', 'Exclusão da base de cálculo', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (20, '001', 'Tributação integral com crédito presumido', 'Operações tributadas com apropriação de crédito presumido', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'SIM', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (21, '100', 'Tributação com redução de 30%', 'Operações com redução de 30% das alíquotas', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (22, '101', 'Tributação com redução de 60%', 'Operações com redução de 60% das alíquotas', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (23, '102', 'Alíquota zero', 'Operações com redução de 100% das alíquotas', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (24, '300', 'Tributação com crédito presumido', 'Operações com crédito presumido', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'SIM', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (25, '500', 'Diferimento parcial', 'Operações com diferimento parcial', 'AMBAS', 'SIM', 'Padrão', 'NAO', 'SIM', 'NAO', 'NAO', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (ID, CST_CODIGO, NOME, DESCRICAO_DETALHADA, TIPO_OPERACAO, PERMITE_CREDITO,
  TIPO_ALIQUOTA, IND_REDUTOR_BC, IND_TRIB_REGULAR, IND_CRED_PRES, IND_MONO, ATIVO, DATA_CADASTRO)
VALUES (26, '600', 'Tributação monofásica com retenção', 'Tributação monofásica com retenção', 'AMBAS', 'NAO', 'Padrão', 'NAO', 'NAO', 'NAO', 'SIM', 'SIM', CURRENT_DATE);
)SQL";

// Holds CST 000, 010 and 011 and the first 20 rows of 200. Values match columns by position: after
// PRED_IBS and PRED_CBS come seven tax flags, and after the three dates fifteen document flags, so
// one dropped 0 or 1 shifts the rest. Row 000002 has 1 in the second and tenth document flags,
// IND_NFE and IND_NFSE. ID is left out, so its value must come from the table's side. With no
// DELETE here, a second run inserts the same codes again. Each INSERT spans nine lines, and only
// the ninth may end in ";" or the splitter would cut it short.
const char* const ScriptV030 = R"SQL(
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('000', 'Tributação integral', '000001', 'Tributação integral', 'Tributação integral',
  'Situações tributadas integralmente pelo IBS e CBS.',
  'Situações tributadas integralmente pelo IBS e CBS. (Art. 4º da Lei Complementar nº 214, de 2025)', 'Art. 4º', 'Padrão', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('000', 'Tributação integral', '000002', 'Exploração de via', 'Tributação integral',
  'Exploração de via, observado o art. 11 da Lei Complementar nº 214, de 2025.',
  'Exploração de via, observado o art. 11 da Lei Complementar nº 214, de 2025. (Art. 11 da Lei Complementar nº 214, de 2025)', 'Art. 11', 'Padrão', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('000', 'Tributação integral', '000003', 'Regime automotivo - art. 311', 'Tributação integral',
  'Regime automotivo - projetos incentivados, observado o art. 311 da Lei Complementar nº 214, de 2025.',
  'Regime automotivo - projetos incentivados, observado o art. 311 da Lei Complementar nº 214, de 2025. (Art. 311 da Lei Complementar nº 214, de 2025)', 'Art. 311', 'Padrão', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('000', 'Tributação integral', '000004', 'Regime automotivo - art. 312', 'Tributação integral',
  'Regime automotivo - projetos incentivados, observado o art. 312 da Lei Complementar nº 214, de 2025.',
  'Regime automotivo - projetos incentivados, observado o art. 312 da Lei Complementar nº 214, de 2025. (Art. 312 da Lei Complementar nº 214, de 2025)', 'Art. 312', 'Padrão', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('010', 'Tributação com alíquotas uniformes', '010001', 'Operações do FGTS', 'Tributação com alíquotas uniformes',
  'Operações do FGTS não realizadas pela Caixa Econômica Federal, observado o art. 212 da Lei Complementar nº 214, de 2025.',
  'Operações do FGTS não realizadas pela Caixa Econômica Federal, observado o art. 212 da Lei Complementar nº 214, de 2025. (Art. 212 da Lei Complementar nº 214, de 2025)', 'Art. 212', 'Uniforme nacional', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('010', 'Tributação com alíquotas uniformes', '010002', 'Serviços financeiros', 'Tributação com alíquotas uniformes',
  'Operações do serviço financeiro, observado o art. 182 da Lei Complementar nº 214, de 2025.',
  'Operações do serviço financeiro, observado o art. 182 da Lei Complementar nº 214, de 2025. (Art. 182 da Lei Complementar nº 214, de 2025)', 'Art. 182', 'Uniforme setorial', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('011', 'Tributação com alíquotas uniformes reduzidas', '011001', 'Planos de assistência funerária', 'Tributação com alíquotas uniformes reduzidas',
  'Planos de assistência funerária, observado o art. 236 da Lei Complementar nº 214, de 2025.',
  'Planos de assistência funerária, observado o art. 236 da Lei Complementar nº 214, de 2025. (Art. 236 da Lei Complementar nº 214, de 2025)', 'Art. 236', 'Uniforme setorial', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('011', 'Tributação com alíquotas uniformes reduzidas', '011002', 'Planos de assistência à saúde', 'Tributação com alíquotas uniformes reduzidas',
  'Planos de assistência à saúde, observado o art. 237 da Lei Complementar nº 214, de 2025.',
  'Planos de assistência à saúde, observado o art. 237 da Lei Complementar nº 214, de 2025. (Art. 237 da Lei Complementar nº 214, de 2025)', 'Art. 237', 'Uniforme setorial', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('011', 'Tributação com alíquotas uniformes reduzidas', '011003', 'Intermediação de planos de saúde', 'Tributação com alíquotas uniformes reduzidas',
  'Intermediação de planos de assistência à saúde, observado o art. 240 da Lei Complementar nº 214, de 2025.',
  'Intermediação de planos de assistência à saúde, observado o art. 240 da Lei Complementar nº 214, de 2025. (Art. 240 da Lei Complementar nº 214, de 2025)', 'Art. 240', 'Uniforme setorial', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('011', 'Tributação com alíquotas uniformes reduzidas', '011004', 'Concursos e prognósticos', 'Tributação com alíquotas uniformes reduzidas',
  'Concursos e prognósticos, observado o art. 246 da Lei Complementar nº 214, de 2025.',
  'Concursos e prognósticos, observado o art. 246 da Lei Complementar nº 214, de 2025. (Art. 246 da Lei Complementar nº 214, de 2025)', 'Art. 246', 'Uniforme setorial', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200001', 'Zona de processamento de exportação', 'Alíquota reduzida',
  'Aquisições de máquinas, de aparelhos, de instrumentos, de equipamentos, de matérias-primas, de produtos intermediários e de materiais de embalagem realizadas entre empresas autorizadas a operar em zonas de processamento de exportação.',
  'Aquisições de máquinas, de aparelhos, de instrumentos, de equipamentos, de matérias-primas, de produtos intermediários e de materiais de embalagem realizadas entre empresas autorizadas a operar em zonas de processamento de exportação. (Art. 103 da Lei Complementar nº 214, de 2025)', 'Art. 103', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200002', 'Tratores e implementos para produtor não contribuinte', 'Alíquota reduzida',
  'Fornecimento ou importação de tratores, máquinas e implementos agrícolas destinados a produtor rural não contribuinte.',
  'Fornecimento ou importação de tratores, máquinas e implementos agrícolas destinados a produtor rural não contribuinte. (Art. 110 da Lei Complementar nº 214, de 2025)', 'Art. 110', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200003', 'Cesta Básica Nacional de Alimentos', 'Alíquota reduzida',
  'Vendas de produtos destinados à alimentação humana relacionados no Anexo I da Lei Complementar nº 214, de 2025, que compõem a Cesta Básica Nacional de Alimentos.',
  'Vendas de produtos destinados à alimentação humana relacionados no Anexo I da Lei Complementar nº 214, de 2025, que compõem a Cesta Básica Nacional de Alimentos. (Art. 125 da Lei Complementar nº 214, de 2025)', 'Art. 125', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Anexo I', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200004', 'Dispositivos médicos - Anexo XII', 'Alíquota reduzida',
  'Venda de dispositivos médicos relacionados no Anexo XII da Lei Complementar nº 214, de 2025.',
  'Venda de dispositivos médicos relacionados no Anexo XII da Lei Complementar nº 214, de 2025. (Art. 144 da Lei Complementar nº 214, de 2025)', 'Art. 144', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Anexo XII', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200005', 'Dispositivos médicos para a administração pública', 'Alíquota reduzida',
  'Venda de dispositivos médicos relacionados no Anexo IV da Lei Complementar nº 214, de 2025 adquiridos por órgãos da administração pública direta, autarquias e fundações públicas.',
  'Venda de dispositivos médicos relacionados no Anexo IV da Lei Complementar nº 214, de 2025 adquiridos por órgãos da administração pública direta, autarquias e fundações públicas. (Art. 144 da Lei Complementar nº 214, de 2025)', 'Art. 144', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Anexo IV', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200006', 'Dispositivos médicos em emergência de saúde', 'Alíquota reduzida',
  'Situação de emergência de saúde pública reconhecida pelo Poder Legislativo: fornecimento de dispositivos médicos.',
  'Situação de emergência de saúde pública reconhecida pelo Poder Legislativo: fornecimento de dispositivos médicos. (Art. 144 da Lei Complementar nº 214, de 2025)', 'Art. 144', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200007', 'Dispositivos de acessibilidade - Anexo XIII', 'Alíquota reduzida',
  'Fornecimento dos dispositivos de acessibilidade próprios para pessoas com deficiência relacionados no Anexo XIII da Lei Complementar nº 214, de 2025.',
  'Fornecimento dos dispositivos de acessibilidade próprios para pessoas com deficiência relacionados no Anexo XIII da Lei Complementar nº 214, de 2025. (Art. 145 da Lei Complementar nº 214, de 2025)', 'Art. 145', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Anexo XIII', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200008', 'Dispositivos de acessibilidade para a administração pública', 'Alíquota reduzida',
  'Fornecimento dos dispositivos de acessibilidade relacionados no Anexo V da Lei Complementar nº 214, de 2025 adquiridos por órgãos da administração pública.',
  'Fornecimento dos dispositivos de acessibilidade relacionados no Anexo V da Lei Complementar nº 214, de 2025 adquiridos por órgãos da administração pública. (Art. 145 da Lei Complementar nº 214, de 2025)', 'Art. 145', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Anexo V', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200009', 'Medicamentos - Anexo XIV', 'Alíquota reduzida',
  'Fornecimento de medicamentos relacionados no Anexo XIV da Lei Complementar nº 214, de 2025.',
  'Fornecimento de medicamentos relacionados no Anexo XIV da Lei Complementar nº 214, de 2025. (Art. 146 da Lei Complementar nº 214, de 2025)', 'Art. 146', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Anexo XIV', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200010', 'Medicamentos para a administração pública', 'Alíquota reduzida',
  'Fornecimento dos medicamentos registrados na Anvisa adquiridos por órgãos da administração pública direta, autarquias e fundações públicas.',
  'Fornecimento dos medicamentos registrados na Anvisa adquiridos por órgãos da administração pública direta, autarquias e fundações públicas. (Art. 146 da Lei Complementar nº 214, de 2025)', 'Art. 146', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200011', 'Nutrição enteral e parenteral para a administração pública', 'Alíquota reduzida',
  'Fornecimento das composições para nutrição enteral e parenteral, composições especiais e fórmulas nutricionais destinadas às pessoas com erros inatos do metabolismo, adquiridas por órgãos da administração pública.',
  'Fornecimento das composições para nutrição enteral e parenteral, composições especiais e fórmulas nutricionais destinadas às pessoas com erros inatos do metabolismo, adquiridas por órgãos da administração pública. (Art. 146 da Lei Complementar nº 214, de 2025)', 'Art. 146', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Anexo VI', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200012', 'Medicamentos em emergência de saúde', 'Alíquota reduzida',
  'Situação de emergência de saúde pública reconhecida pelo Poder Legislativo: fornecimento de medicamentos.',
  'Situação de emergência de saúde pública reconhecida pelo Poder Legislativo: fornecimento de medicamentos. (Art. 146 da Lei Complementar nº 214, de 2025)', 'Art. 146', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200013', 'Produtos de cuidados básicos à saúde menstrual', 'Alíquota reduzida',
  'Fornecimento de tampões higiênicos, absorventes higiênicos internos ou externos, descartáveis ou reutilizáveis, calcinhas absorventes e coletores menstruais.',
  'Fornecimento de tampões higiênicos, absorventes higiênicos internos ou externos, descartáveis ou reutilizáveis, calcinhas absorventes e coletores menstruais. (Art. 147 da Lei Complementar nº 214, de 2025)', 'Art. 147', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200014', 'Produtos hortícolas, frutas e ovos', 'Alíquota reduzida',
  'Fornecimento dos produtos hortícolas, frutas e ovos relacionados no Anexo XV da Lei Complementar nº 214, de 2025.',
  'Fornecimento dos produtos hortícolas, frutas e ovos relacionados no Anexo XV da Lei Complementar nº 214, de 2025. (Art. 148 da Lei Complementar nº 214, de 2025)', 'Art. 148', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Anexo XV', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200015', 'Automóveis para taxistas', 'Alíquota reduzida',
  'Venda de automóveis de passageiros de fabricação nacional adquiridos por motoristas profissionais que exerçam a atividade de condutor autônomo de passageiros.',
  'Venda de automóveis de passageiros de fabricação nacional adquiridos por motoristas profissionais que exerçam a atividade de condutor autônomo de passageiros. (Art. 149 da Lei Complementar nº 214, de 2025)', 'Art. 149', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200016', 'Automóveis para pessoas com deficiência', 'Alíquota reduzida',
  'Venda de automóveis de passageiros de fabricação nacional adquiridos por pessoas com deficiência ou com transtorno do espectro autista.',
  'Venda de automóveis de passageiros de fabricação nacional adquiridos por pessoas com deficiência ou com transtorno do espectro autista. (Art. 149 da Lei Complementar nº 214, de 2025)', 'Art. 149', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200017', 'Pesquisa e desenvolvimento por ICT', 'Alíquota reduzida',
  'Prestação de serviços de pesquisa e desenvolvimento por Instituição Científica, Tecnológica e de Inovação sem fins lucrativos para a administração pública.',
  'Prestação de serviços de pesquisa e desenvolvimento por Instituição Científica, Tecnológica e de Inovação sem fins lucrativos para a administração pública. (Art. 156 da Lei Complementar nº 214, de 2025)', 'Art. 156', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200018', 'Educação superior - Prouni', 'Alíquota reduzida',
  'Fornecimento de serviços de educação de ensino superior por instituição integrante do Programa Universidade para Todos.',
  'Fornecimento de serviços de educação de ensino superior por instituição integrante do Programa Universidade para Todos. (Art. 308 da Lei Complementar nº 214, de 2025)', 'Art. 308', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200019', 'Serviços de educação', 'Alíquota reduzida',
  'Fornecimento dos serviços de educação relacionados no Anexo II da Lei Complementar nº 214, de 2025.',
  'Fornecimento dos serviços de educação relacionados no Anexo II da Lei Complementar nº 214, de 2025. (Art. 129 da Lei Complementar nº 214, de 2025)', 'Art. 129', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 'Anexo II', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200020', 'Serviços de saúde humana', 'Alíquota reduzida',
  'Fornecimento dos serviços de saúde humana relacionados no Anexo III da Lei Complementar nº 214, de 2025.',
  'Fornecimento dos serviços de saúde humana relacionados no Anexo III da Lei Complementar nº 214, de 2025. (Art. 130 da Lei Complementar nº 214, de 2025)', 'Art. 130', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 'Anexo III', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
)SQL";

// Carries on CST 200 from 200021, then adds 210, 220, 221 and 222. The reduction belongs to the
// cClassTrib, not to the CST: within 200, code 200036 has 30, 200035 has 40, 200041 has 50, 200021
// has 60, 200042 has 70 and 200046 has 100. ANEXO does not settle it either, since Anexo IV gives
// 60 in 200021 but 100 in 200005. Codes 220 and 221 are 'Fixa' with both reductions 0. The column
// list has no field for a cut in the tax base, so 222001 keeps its 50 in PRED_IBS and PRED_CBS.
const char* const ScriptV031 = R"SQL(
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200021', 'Dispositivos médicos - Anexo IV', 'Alíquota reduzida',
  'Venda dos dispositivos médicos relacionados no Anexo IV da Lei Complementar nº 214, de 2025.',
  'Venda dos dispositivos médicos relacionados no Anexo IV da Lei Complementar nº 214, de 2025. (Art. 131 da Lei Complementar nº 214, de 2025)', 'Art. 131', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Anexo IV', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200022', 'Dispositivos de acessibilidade - Anexo V', 'Alíquota reduzida',
  'Venda dos dispositivos de acessibilidade próprios para pessoas com deficiência relacionados no Anexo V da Lei Complementar nº 214, de 2025.',
  'Venda dos dispositivos de acessibilidade próprios para pessoas com deficiência relacionados no Anexo V da Lei Complementar nº 214, de 2025. (Art. 132 da Lei Complementar nº 214, de 2025)', 'Art. 132', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Anexo V', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200023', 'Medicamentos', 'Alíquota reduzida',
  'Fornecimento dos medicamentos registrados na Anvisa ou produzidos por farmácias de manipulação, ressalvados os sujeitos à redução de 100%.',
  'Fornecimento dos medicamentos registrados na Anvisa ou produzidos por farmácias de manipulação, ressalvados os sujeitos à redução de 100%. (Art. 133 da Lei Complementar nº 214, de 2025)', 'Art. 133', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200024', 'Nutrição enteral e parenteral', 'Alíquota reduzida',
  'Fornecimento das composições para nutrição enteral e parenteral, composições especiais e fórmulas nutricionais relacionadas no Anexo VI da Lei Complementar nº 214, de 2025.',
  'Fornecimento das composições para nutrição enteral e parenteral, composições especiais e fórmulas nutricionais relacionadas no Anexo VI da Lei Complementar nº 214, de 2025. (Art. 133 da Lei Complementar nº 214, de 2025)', 'Art. 133', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Anexo VI', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200025', 'Alimentos destinados ao consumo humano', 'Alíquota reduzida',
  'Fornecimento dos alimentos destinados ao consumo humano relacionados no Anexo VII da Lei Complementar nº 214, de 2025.',
  'Fornecimento dos alimentos destinados ao consumo humano relacionados no Anexo VII da Lei Complementar nº 214, de 2025. (Art. 135 da Lei Complementar nº 214, de 2025)', 'Art. 135', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Anexo VII', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200026', 'Produtos de higiene pessoal e limpeza', 'Alíquota reduzida',
  'Fornecimento dos produtos de higiene pessoal e limpeza relacionados no Anexo VIII da Lei Complementar nº 214, de 2025.',
  'Fornecimento dos produtos de higiene pessoal e limpeza relacionados no Anexo VIII da Lei Complementar nº 214, de 2025. (Art. 136 da Lei Complementar nº 214, de 2025)', 'Art. 136', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Anexo VIII', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200027', 'Produtos agropecuários in natura', 'Alíquota reduzida',
  'Fornecimento de produtos agropecuários, aquícolas, pesqueiros, florestais e extrativistas vegetais in natura.',
  'Fornecimento de produtos agropecuários, aquícolas, pesqueiros, florestais e extrativistas vegetais in natura. (Art. 137 da Lei Complementar nº 214, de 2025)', 'Art. 137', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200028', 'Insumos agropecuários e aquícolas', 'Alíquota reduzida',
  'Fornecimento dos insumos agropecuários e aquícolas relacionados no Anexo IX da Lei Complementar nº 214, de 2025.',
  'Fornecimento dos insumos agropecuários e aquícolas relacionados no Anexo IX da Lei Complementar nº 214, de 2025. (Art. 138 da Lei Complementar nº 214, de 2025)', 'Art. 138', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Anexo IX', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200029', 'Produções artísticas, culturais e audiovisuais', 'Alíquota reduzida',
  'Fornecimento dos serviços e licenciamento ou cessão de direitos destinados às produções nacionais artísticas, culturais, de eventos, jornalísticas e audiovisuais relacionados no Anexo X da Lei Complementar nº 214, de 2025.',
  'Fornecimento dos serviços e licenciamento ou cessão de direitos destinados às produções nacionais artísticas, culturais, de eventos, jornalísticas e audiovisuais relacionados no Anexo X da Lei Complementar nº 214, de 2025. (Art. 139 da Lei Complementar nº 214, de 2025)', 'Art. 139', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 'Anexo X', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200030', 'Comunicação institucional', 'Alíquota reduzida',
  'Fornecimento de serviços de comunicação institucional à administração pública.',
  'Fornecimento de serviços de comunicação institucional à administração pública. (Art. 140 da Lei Complementar nº 214, de 2025)', 'Art. 140', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200031', 'Atividades desportivas', 'Alíquota reduzida',
  'Fornecimento de serviços e bens relativos às atividades desportivas.',
  'Fornecimento de serviços e bens relativos às atividades desportivas. (Art. 141 da Lei Complementar nº 214, de 2025)', 'Art. 141', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200032', 'Soberania e segurança nacional', 'Alíquota reduzida',
  'Fornecimento à administração pública de bens e serviços relacionados à soberania e à segurança nacional relacionados no Anexo XI da Lei Complementar nº 214, de 2025.',
  'Fornecimento à administração pública de bens e serviços relacionados à soberania e à segurança nacional relacionados no Anexo XI da Lei Complementar nº 214, de 2025. (Art. 142 da Lei Complementar nº 214, de 2025)', 'Art. 142', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 'Anexo XI', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200033', 'Segurança da informação e cibernética', 'Alíquota reduzida',
  'Operações e prestações de serviços de segurança da informação e segurança cibernética relacionados no Anexo XI da Lei Complementar nº 214, de 2025.',
  'Operações e prestações de serviços de segurança da informação e segurança cibernética relacionados no Anexo XI da Lei Complementar nº 214, de 2025. (Art. 142 da Lei Complementar nº 214, de 2025)', 'Art. 142', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 'Anexo XI', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200034', 'Reabilitação urbana', 'Alíquota reduzida',
  'Operações com bens e serviços relacionados a projetos de reabilitação urbana de zonas históricas e de áreas críticas de recuperação e reconversão urbanística.',
  'Operações com bens e serviços relacionados a projetos de reabilitação urbana de zonas históricas e de áreas críticas de recuperação e reconversão urbanística. (Art. 158 da Lei Complementar nº 214, de 2025)', 'Art. 158', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200035', 'Transporte coletivo intermunicipal e interestadual', 'Alíquota reduzida',
  'Transporte coletivo de passageiros rodoviário, ferroviário e hidroviário intermunicipal e interestadual.',
  'Transporte coletivo de passageiros rodoviário, ferroviário e hidroviário intermunicipal e interestadual. (Art. 285 da Lei Complementar nº 214, de 2025)', 'Art. 285', 'Padrão', 40, 40, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200036', 'Profissões intelectuais', 'Alíquota reduzida',
  'Prestação de serviços das profissões intelectuais de natureza científica, literária ou artística submetidas à fiscalização por conselho profissional.',
  'Prestação de serviços das profissões intelectuais de natureza científica, literária ou artística submetidas à fiscalização por conselho profissional. (Art. 127 da Lei Complementar nº 214, de 2025)', 'Art. 127', 'Padrão', 30, 30, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200037', 'Hotelaria, parques de diversão e temáticos', 'Alíquota reduzida',
  'Fornecimento de serviços de hotelaria, parques de diversão e parques temáticos.',
  'Fornecimento de serviços de hotelaria, parques de diversão e parques temáticos. (Art. 281 da Lei Complementar nº 214, de 2025)', 'Art. 281', 'Padrão', 40, 40, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200038', 'Bares e restaurantes', 'Alíquota reduzida',
  'Fornecimento de alimentação por bares e restaurantes, inclusive lanchonetes.',
  'Fornecimento de alimentação por bares e restaurantes, inclusive lanchonetes. (Art. 275 da Lei Complementar nº 214, de 2025)', 'Art. 275', 'Padrão', 40, 40, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200039', 'Agências de turismo', 'Alíquota reduzida',
  'Fornecimento de serviços por agências de turismo.',
  'Fornecimento de serviços por agências de turismo. (Art. 289 da Lei Complementar nº 214, de 2025)', 'Art. 289', 'Padrão', 40, 40, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200040', 'Transporte aéreo regional', 'Alíquota reduzida',
  'Serviços de transporte aéreo regional coletivo de passageiros ou de carga.',
  'Serviços de transporte aéreo regional coletivo de passageiros ou de carga. (Art. 288 da Lei Complementar nº 214, de 2025)', 'Art. 288', 'Padrão', 40, 40, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200041', 'Alienação de bens imóveis', 'Alíquota reduzida',
  'Alienação de bens imóveis, cessão onerosa e ato não oneroso de direitos reais sobre bens imóveis.',
  'Alienação de bens imóveis, cessão onerosa e ato não oneroso de direitos reais sobre bens imóveis. (Art. 261 da Lei Complementar nº 214, de 2025)', 'Art. 261', 'Padrão', 50, 50, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200042', 'Locação de bens imóveis', 'Alíquota reduzida',
  'Locação, cessão onerosa e arrendamento de bens imóveis.',
  'Locação, cessão onerosa e arrendamento de bens imóveis. (Art. 261 da Lei Complementar nº 214, de 2025)', 'Art. 261', 'Padrão', 70, 70, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200043', 'Administração e intermediação de imóveis', 'Alíquota reduzida',
  'Administração e intermediação de bens imóveis.',
  'Administração e intermediação de bens imóveis. (Art. 261 da Lei Complementar nº 214, de 2025)', 'Art. 261', 'Padrão', 50, 50, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200044', 'Construção civil', 'Alíquota reduzida',
  'Serviços de construção civil.',
  'Serviços de construção civil. (Art. 261 da Lei Complementar nº 214, de 2025)', 'Art. 261', 'Padrão', 50, 50, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200045', 'Insumos para produtor rural não contribuinte', 'Alíquota reduzida',
  'Fornecimento de insumos agropecuários e aquícolas a produtor rural não contribuinte.',
  'Fornecimento de insumos agropecuários e aquícolas a produtor rural não contribuinte. (Art. 138 da Lei Complementar nº 214, de 2025)', 'Art. 138', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200046', 'Medicamentos do programa Farmácia Popular', 'Alíquota reduzida',
  'Fornecimento de medicamentos no âmbito do Programa Farmácia Popular do Brasil.',
  'Fornecimento de medicamentos no âmbito do Programa Farmácia Popular do Brasil. (Art. 146 da Lei Complementar nº 214, de 2025)', 'Art. 146', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200047', 'Serviços de saúde à administração pública', 'Alíquota reduzida',
  'Fornecimento de serviços de saúde humana adquiridos por órgãos da administração pública.',
  'Fornecimento de serviços de saúde humana adquiridos por órgãos da administração pública. (Art. 130 da Lei Complementar nº 214, de 2025)', 'Art. 130', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200048', 'Serviços de educação à administração pública', 'Alíquota reduzida',
  'Fornecimento de serviços de educação adquiridos por órgãos da administração pública.',
  'Fornecimento de serviços de educação adquiridos por órgãos da administração pública. (Art. 129 da Lei Complementar nº 214, de 2025)', 'Art. 129', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200049', 'Produtos hortícolas para a merenda escolar', 'Alíquota reduzida',
  'Fornecimento de produtos hortícolas, frutas e ovos a órgãos da administração pública para a alimentação escolar.',
  'Fornecimento de produtos hortícolas, frutas e ovos a órgãos da administração pública para a alimentação escolar. (Art. 148 da Lei Complementar nº 214, de 2025)', 'Art. 148', 'Padrão', 100, 100, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200050', 'Livros e periódicos digitais', 'Alíquota reduzida',
  'Fornecimento de livros, jornais e periódicos em meio digital.',
  'Fornecimento de livros, jornais e periódicos em meio digital. (Art. 139 da Lei Complementar nº 214, de 2025)', 'Art. 139', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200051', 'Produtor rural integrado', 'Alíquota reduzida',
  'Fornecimento de bens e serviços por produtor rural integrado ao contribuinte integrador.',
  'Fornecimento de bens e serviços por produtor rural integrado ao contribuinte integrador. (Art. 168 da Lei Complementar nº 214, de 2025)', 'Art. 168', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('200', 'Alíquota reduzida', '200052', 'Máquinas e equipamentos agrícolas', 'Alíquota reduzida',
  'Fornecimento de máquinas, equipamentos e implementos agrícolas relacionados no Anexo IX da Lei Complementar nº 214, de 2025.',
  'Fornecimento de máquinas, equipamentos e implementos agrícolas relacionados no Anexo IX da Lei Complementar nº 214, de 2025. (Art. 138 da Lei Complementar nº 214, de 2025)', 'Art. 138', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Anexo IX', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('210', 'Alíquota reduzida com redutor de base de cálculo', '210001', 'Redutor social em imóvel residencial novo', 'Alíquota reduzida com redutor de base de cálculo',
  'Redutor social aplicado uma única vez na alienação de bem imóvel residencial novo.',
  'Redutor social aplicado uma única vez na alienação de bem imóvel residencial novo. (Art. 259 da Lei Complementar nº 214, de 2025)', 'Art. 259', 'Padrão', 50, 50, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('210', 'Alíquota reduzida com redutor de base de cálculo', '210002', 'Redutor social em lote residencial', 'Alíquota reduzida com redutor de base de cálculo',
  'Redutor social aplicado uma única vez na alienação de lote residencial.',
  'Redutor social aplicado uma única vez na alienação de lote residencial. (Art. 259 da Lei Complementar nº 214, de 2025)', 'Art. 259', 'Padrão', 50, 50, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('210', 'Alíquota reduzida com redutor de base de cálculo', '210003', 'Redutor de ajuste em imóveis', 'Alíquota reduzida com redutor de base de cálculo',
  'Redutor de ajuste na alienação de bem imóvel.',
  'Redutor de ajuste na alienação de bem imóvel. (Art. 257 da Lei Complementar nº 214, de 2025)', 'Art. 257', 'Padrão', 50, 50, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('220', 'Alíquota fixa', '220001', 'Incorporação imobiliária - regime especial', 'Alíquota fixa',
  'Incorporação imobiliária submetida ao regime especial de tributação.',
  'Incorporação imobiliária submetida ao regime especial de tributação. (Art. 485 da Lei Complementar nº 214, de 2025)', 'Art. 485', 'Fixa', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('220', 'Alíquota fixa', '220002', 'Incorporação de habitação de interesse social', 'Alíquota fixa',
  'Incorporação imobiliária submetida ao regime especial de tributação destinada à habitação de interesse social.',
  'Incorporação imobiliária submetida ao regime especial de tributação destinada à habitação de interesse social. (Art. 485 da Lei Complementar nº 214, de 2025)', 'Art. 485', 'Fixa', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('220', 'Alíquota fixa', '220003', 'Parcelamento do solo', 'Alíquota fixa',
  'Alienação de imóvel decorrente de parcelamento do solo.',
  'Alienação de imóvel decorrente de parcelamento do solo. (Art. 485 da Lei Complementar nº 214, de 2025)', 'Art. 485', 'Fixa', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('221', 'Alíquota fixa proporcional', '221001', 'Locação de imóveis - alíquota proporcional', 'Alíquota fixa proporcional',
  'Locação, cessão onerosa e arrendamento de bens imóveis, com alíquota fixa proporcional.',
  'Locação, cessão onerosa e arrendamento de bens imóveis, com alíquota fixa proporcional. (Art. 487 da Lei Complementar nº 214, de 2025)', 'Art. 487', 'Fixa', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('222', 'Redução de base de cálculo', '222001', 'Transporte internacional de passageiros', 'Redução de base de cálculo',
  'Transporte internacional de passageiros, caso os trechos de ida e volta sejam vendidos em conjunto.',
  'Transporte internacional de passageiros, caso os trechos de ida e volta sejam vendidos em conjunto. (Art. 231 da Lei Complementar nº 214, de 2025)', 'Art. 231', 'Padrão', 50, 50, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
)SQL";

// Holds the single 400 row and 410001 to 410024; the 410 group continues in ScriptV033, so both
// parts are needed for a full list. The rows here share 'Sem alíquota', reductions of 0 and seven
// tax flags of 0, and differ in their document flags. For example, 410005 to 410007 have 1 in
// every document flag but IND_NFE_ABI, 410010 has only IND_NFE and IND_NFCOM, and 410021 only
// IND_NFE and IND_NF3E. The article number stands both in LC_REDACAO and in LC_214_25, so a change
// to one must be made in the other.
const char* const ScriptV032 = R"SQL(
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('400', 'Isenção', '400001', 'Transporte público coletivo urbano', 'Isenção',
  'Fornecimento de serviços de transporte público coletivo de passageiros rodoviário e metroviário de caráter urbano, semiurbano e metropolitano, sob regime de autorização, permissão ou concessão pública.',
  'Fornecimento de serviços de transporte público coletivo de passageiros rodoviário e metroviário de caráter urbano, semiurbano e metropolitano, sob regime de autorização, permissão ou concessão pública. (Art. 157 da Lei Complementar nº 214, de 2025)', 'Art. 157', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410001', 'Bonificações', 'Imunidade e não incidência',
  'Fornecimento de bonificações quando constem do respectivo documento fiscal e que não dependam de evento posterior.',
  'Fornecimento de bonificações quando constem do respectivo documento fiscal e que não dependam de evento posterior. (Art. 5º da Lei Complementar nº 214, de 2025)', 'Art. 5º', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410002', 'Transferências entre estabelecimentos', 'Imunidade e não incidência',
  'Transferências entre estabelecimentos pertencentes ao mesmo titular.',
  'Transferências entre estabelecimentos pertencentes ao mesmo titular. (Art. 6º da Lei Complementar nº 214, de 2025)', 'Art. 6º', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410003', 'Doações sem contraprestação', 'Imunidade e não incidência',
  'Doações sem contraprestação em benefício do doador.',
  'Doações sem contraprestação em benefício do doador. (Art. 6º da Lei Complementar nº 214, de 2025)', 'Art. 6º', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410004', 'Exportações de bens', 'Imunidade e não incidência',
  'Exportações de bens e serviços.',
  'Exportações de bens e serviços. (Art. 79 da Lei Complementar nº 214, de 2025)', 'Art. 79', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410005', 'Fornecimentos pela administração pública', 'Imunidade e não incidência',
  'Fornecimentos realizados pela União, pelos Estados, pelo Distrito Federal e pelos Municípios.',
  'Fornecimentos realizados pela União, pelos Estados, pelo Distrito Federal e pelos Municípios. (Art. 9º da Lei Complementar nº 214, de 2025)', 'Art. 9º', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410006', 'Entidades religiosas e templos', 'Imunidade e não incidência',
  'Fornecimentos realizados por entidades religiosas e templos de qualquer culto, inclusive suas organizações assistenciais e beneficentes.',
  'Fornecimentos realizados por entidades religiosas e templos de qualquer culto, inclusive suas organizações assistenciais e beneficentes. (Art. 9º da Lei Complementar nº 214, de 2025)', 'Art. 9º', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410007', 'Partidos políticos e entidades sem fins lucrativos', 'Imunidade e não incidência',
  'Fornecimentos realizados por partidos políticos, inclusive suas fundações, entidades sindicais dos trabalhadores e instituições de educação e de assistência social sem fins lucrativos.',
  'Fornecimentos realizados por partidos políticos, inclusive suas fundações, entidades sindicais dos trabalhadores e instituições de educação e de assistência social sem fins lucrativos. (Art. 9º da Lei Complementar nº 214, de 2025)', 'Art. 9º', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410008', 'Livros, jornais e periódicos', 'Imunidade e não incidência',
  'Fornecimentos de livros, jornais, periódicos e do papel destinado a sua impressão.',
  'Fornecimentos de livros, jornais, periódicos e do papel destinado a sua impressão. (Art. 9º da Lei Complementar nº 214, de 2025)', 'Art. 9º', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410009', 'Fonogramas e videofonogramas nacionais', 'Imunidade e não incidência',
  'Fornecimentos de fonogramas e videofonogramas musicais produzidos no Brasil contendo obras musicais ou literomusicais de autores brasileiros.',
  'Fornecimentos de fonogramas e videofonogramas musicais produzidos no Brasil contendo obras musicais ou literomusicais de autores brasileiros. (Art. 9º da Lei Complementar nº 214, de 2025)', 'Art. 9º', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410010', 'Radiodifusão de recepção livre e gratuita', 'Imunidade e não incidência',
  'Fornecimentos de serviço de comunicação nas modalidades de radiodifusão sonora e de sons e imagens de recepção livre e gratuita.',
  'Fornecimentos de serviço de comunicação nas modalidades de radiodifusão sonora e de sons e imagens de recepção livre e gratuita. (Art. 9º da Lei Complementar nº 214, de 2025)', 'Art. 9º', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410011', 'Ouro ativo financeiro', 'Imunidade e não incidência',
  'Fornecimentos de ouro, quando definido em lei como ativo financeiro ou instrumento cambial.',
  'Fornecimentos de ouro, quando definido em lei como ativo financeiro ou instrumento cambial. (Art. 9º da Lei Complementar nº 214, de 2025)', 'Art. 9º', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410012', 'Condomínio edilício', 'Imunidade e não incidência',
  'Fornecimento de condomínio edilício não optante pelo regime regular.',
  'Fornecimento de condomínio edilício não optante pelo regime regular. (Art. 26 da Lei Complementar nº 214, de 2025)', 'Art. 26', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410013', 'Exportações de combustíveis', 'Imunidade e não incidência',
  'Exportações de combustíveis.',
  'Exportações de combustíveis. (Art. 98 da Lei Complementar nº 214, de 2025)', 'Art. 98', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410014', 'Produtor rural não contribuinte', 'Imunidade e não incidência',
  'Fornecimento de produtor rural não contribuinte.',
  'Fornecimento de produtor rural não contribuinte. (Art. 164 da Lei Complementar nº 214, de 2025)', 'Art. 164', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410015', 'Transportador autônomo não contribuinte', 'Imunidade e não incidência',
  'Fornecimento por transportador autônomo não contribuinte.',
  'Fornecimento por transportador autônomo não contribuinte. (Art. 169 da Lei Complementar nº 214, de 2025)', 'Art. 169', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410016', 'Resíduos sólidos', 'Imunidade e não incidência',
  'Fornecimento ou aquisição de resíduos sólidos.',
  'Fornecimento ou aquisição de resíduos sólidos. (Art. 170 da Lei Complementar nº 214, de 2025)', 'Art. 170', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410017', 'Bem móvel usado com crédito presumido', 'Imunidade e não incidência',
  'Aquisição de bem móvel com crédito presumido sob condição de revenda realizada.',
  'Aquisição de bem móvel com crédito presumido sob condição de revenda realizada. (Art. 171 da Lei Complementar nº 214, de 2025)', 'Art. 171', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410018', 'Fundos garantidores e executores de políticas públicas', 'Imunidade e não incidência',
  'Operações relacionadas aos fundos garantidores e executores de políticas públicas.',
  'Operações relacionadas aos fundos garantidores e executores de políticas públicas. (Art. 213 da Lei Complementar nº 214, de 2025)', 'Art. 213', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410019', 'Gorjeta em bares e restaurantes', 'Imunidade e não incidência',
  'Exclusão da gorjeta na base de cálculo no fornecimento de alimentação.',
  'Exclusão da gorjeta na base de cálculo no fornecimento de alimentação. (Art. 274 da Lei Complementar nº 214, de 2025)', 'Art. 274', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410020', 'Intermediação no fornecimento de alimentação', 'Imunidade e não incidência',
  'Exclusão do valor de intermediação na base de cálculo no fornecimento de alimentação.',
  'Exclusão do valor de intermediação na base de cálculo no fornecimento de alimentação. (Art. 274 da Lei Complementar nº 214, de 2025)', 'Art. 274', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410021', 'Contribuição do art. 149-A', 'Imunidade e não incidência',
  'Contribuição de que trata o art. 149-A da Constituição Federal.',
  'Contribuição de que trata o art. 149-A da Constituição Federal. (Art. 12 da Lei Complementar nº 214, de 2025)', 'Art. 12', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410022', 'Consolidação da propriedade pelo credor', 'Imunidade e não incidência',
  'Consolidação da propriedade do bem pelo credor.',
  'Consolidação da propriedade do bem pelo credor. (Art. 200 da Lei Complementar nº 214, de 2025)', 'Art. 200', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410023', 'Alienação de bem dado em garantia', 'Imunidade e não incidência',
  'Alienação de bens móveis ou imóveis que tenham sido objeto de garantia em que o prestador da garantia não seja contribuinte.',
  'Alienação de bens móveis ou imóveis que tenham sido objeto de garantia em que o prestador da garantia não seja contribuinte. (Art. 200 da Lei Complementar nº 214, de 2025)', 'Art. 200', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410024', 'Consolidação da propriedade pelo consórcio', 'Imunidade e não incidência',
  'Consolidação da propriedade do bem pelo grupo de consórcio.',
  'Consolidação da propriedade do bem pelo grupo de consórcio. (Art. 201 da Lei Complementar nº 214, de 2025)', 'Art. 201', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
)SQL";

// Ends the 410 group, then adds 510, 515 and 550 up to 550011. Codes are not consecutive: 410999,
// the catch-all for cases not listed earlier, follows 410030. IND_ESTORNO_CRED is 1 in 410026 and
// 410030 only, although their CST and rate type match their neighbours. The 550 rows are 'Sem
// alíquota' yet have IND_TRIB_REGULAR 1, while the 410 rows have 0 with the same rate type, so
// neither column can be worked out from the other. Deferral 510 has reductions of 0, whereas
// 515001 has 60 for both taxes.
const char* const ScriptV033 = R"SQL(
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410025', 'Alienação de bem em garantia de consórcio', 'Imunidade e não incidência',
  'Alienação de bem que tenha sido objeto de garantia em grupo de consórcio em que o prestador da garantia não seja contribuinte.',
  'Alienação de bem que tenha sido objeto de garantia em grupo de consórcio em que o prestador da garantia não seja contribuinte. (Art. 201 da Lei Complementar nº 214, de 2025)', 'Art. 201', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410026', 'Doação com anulação de crédito', 'Imunidade e não incidência',
  'Doação com anulação de crédito.',
  'Doação com anulação de crédito. (Art. 6º da Lei Complementar nº 214, de 2025)', 'Art. 6º', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 1,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410027', 'Exportação de serviço ou bem imaterial', 'Imunidade e não incidência',
  'Exportação de serviço ou de bem imaterial.',
  'Exportação de serviço ou de bem imaterial. (Art. 80 da Lei Complementar nº 214, de 2025)', 'Art. 80', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410028', 'Imóveis de pessoa física não contribuinte', 'Imunidade e não incidência',
  'Operações com bens imóveis realizadas por pessoas físicas não consideradas contribuintes.',
  'Operações com bens imóveis realizadas por pessoas físicas não consideradas contribuintes. (Art. 251 da Lei Complementar nº 214, de 2025)', 'Art. 251', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410029', 'Operações acobertadas somente pelo ICMS', 'Imunidade e não incidência',
  'Operações acobertadas somente pelo ICMS.',
  'Operações acobertadas somente pelo ICMS. (Art. 4º da Lei Complementar nº 214, de 2025)', 'Art. 4º', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410030', 'Estorno de crédito por perecimento', 'Imunidade e não incidência',
  'Estorno de crédito por perecimento, deterioração, roubo, furto ou extravio.',
  'Estorno de crédito por perecimento, deterioração, roubo, furto ou extravio. (Art. 47 da Lei Complementar nº 214, de 2025)', 'Art. 47', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 1,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('410', 'Imunidade e não incidência', '410999', 'Operações não onerosas sem previsão de tributação', 'Imunidade e não incidência',
  'Operações não onerosas sem previsão de tributação, não especificadas anteriormente.',
  'Operações não onerosas sem previsão de tributação, não especificadas anteriormente. (Art. 4º da Lei Complementar nº 214, de 2025)', 'Art. 4º', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('510', 'Diferimento', '510001', 'Diferimento com energia elétrica', 'Diferimento',
  'Operações, sujeitas a diferimento, com energia elétrica, relativas à geração, comercialização, distribuição e transmissão.',
  'Operações, sujeitas a diferimento, com energia elétrica, relativas à geração, comercialização, distribuição e transmissão. (Art. 28 da Lei Complementar nº 214, de 2025)', 'Art. 28', 'Padrão', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('510', 'Diferimento', '510002', 'Diferimento com insumos agropecuários', 'Diferimento',
  'Operações, sujeitas a diferimento, com insumos agropecuários e aquícolas destinados a produtor rural contribuinte.',
  'Operações, sujeitas a diferimento, com insumos agropecuários e aquícolas destinados a produtor rural contribuinte. (Art. 138 da Lei Complementar nº 214, de 2025)', 'Art. 138', 'Padrão', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('515', 'Diferimento com redução de alíquota', '515001', 'Diferimento de insumos com redução de alíquota', 'Diferimento com redução de alíquota',
  'Operações, sujeitas a diferimento, com insumos agropecuários e aquícolas relacionados no Anexo IX, com redução de alíquota.',
  'Operações, sujeitas a diferimento, com insumos agropecuários e aquícolas relacionados no Anexo IX, com redução de alíquota. (Art. 138 da Lei Complementar nº 214, de 2025)', 'Art. 138', 'Padrão', 60, 60, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Anexo IX', 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550001', 'Exportação de bens materiais', 'Suspensão',
  'Exportações de bens materiais com suspensão.',
  'Exportações de bens materiais com suspensão. (Art. 82 da Lei Complementar nº 214, de 2025)', 'Art. 82', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550002', 'Regime de trânsito', 'Suspensão',
  'Regime de Trânsito.',
  'Regime de Trânsito. (Art. 84 da Lei Complementar nº 214, de 2025)', 'Art. 84', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550003', 'Regimes de depósito', 'Suspensão',
  'Regimes de Depósito.',
  'Regimes de Depósito. (Art. 85 da Lei Complementar nº 214, de 2025)', 'Art. 85', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550004', 'Regimes de permanência temporária', 'Suspensão',
  'Regimes de Permanência Temporária.',
  'Regimes de Permanência Temporária. (Art. 88 da Lei Complementar nº 214, de 2025)', 'Art. 88', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550005', 'Regimes de aperfeiçoamento', 'Suspensão',
  'Regimes de Aperfeiçoamento.',
  'Regimes de Aperfeiçoamento. (Art. 90 da Lei Complementar nº 214, de 2025)', 'Art. 90', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550006', 'Repetro-Temporário', 'Suspensão',
  'Importação de bens para o Regime de Repetro-Temporário.',
  'Importação de bens para o Regime de Repetro-Temporário. (Art. 93 da Lei Complementar nº 214, de 2025)', 'Art. 93', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550007', 'GNL-Temporário', 'Suspensão',
  'GNL-Temporário.',
  'GNL-Temporário. (Art. 93 da Lei Complementar nº 214, de 2025)', 'Art. 93', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550008', 'Repetro-Permanente', 'Suspensão',
  'Repetro-Permanente.',
  'Repetro-Permanente. (Art. 93 da Lei Complementar nº 214, de 2025)', 'Art. 93', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550009', 'Repetro-Industrialização', 'Suspensão',
  'Repetro-Industrialização.',
  'Repetro-Industrialização. (Art. 93 da Lei Complementar nº 214, de 2025)', 'Art. 93', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550010', 'Repetro-Nacional', 'Suspensão',
  'Repetro-Nacional.',
  'Repetro-Nacional. (Art. 93 da Lei Complementar nº 214, de 2025)', 'Art. 93', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550011', 'Repetro-Entreposto', 'Suspensão',
  'Repetro-Entreposto.',
  'Repetro-Entreposto. (Art. 93 da Lei Complementar nº 214, de 2025)', 'Art. 93', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
)SQL";

// Ends 550 and adds 620, 800, 810, 811, 820 and 830. Each 620 row is 'Ad rem' and sets exactly one
// of the four IND_MONO flags: 620001, 620004 and 620005 set IND_MONO_PADRAO, 620002
// IND_MONO_RETEN, 620003 IND_MONO_RET and 620006 IND_MONO_DIF. RETEN and RET are neighbouring
// columns with similar names, so a swap is easy to miss. Row 810001 is the only one in the five
// parts with IND_CRED_PRES_OPER 1, and 811001 sets IND_ESTORNO_CRED. Rows 800 to 811 have IND_NFE
// as their only document flag, while the 820 rows add IND_NFSE.
const char* const ScriptV034 = R"SQL(
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550012', 'Zona de processamento de exportação', 'Suspensão',
  'Zona de Processamento de Exportação.',
  'Zona de Processamento de Exportação. (Art. 99 da Lei Complementar nº 214, de 2025)', 'Art. 99', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550013', 'Reporto', 'Suspensão',
  'Regime Tributário para Incentivo à Modernização e à Ampliação da Estrutura Portuária.',
  'Regime Tributário para Incentivo à Modernização e à Ampliação da Estrutura Portuária. (Art. 105 da Lei Complementar nº 214, de 2025)', 'Art. 105', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550014', 'Reidi', 'Suspensão',
  'Regime Especial de Incentivos para o Desenvolvimento da Infraestrutura.',
  'Regime Especial de Incentivos para o Desenvolvimento da Infraestrutura. (Art. 106 da Lei Complementar nº 214, de 2025)', 'Art. 106', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550015', 'Renaval', 'Suspensão',
  'Regime Tributário para Incentivo à Atividade Naval.',
  'Regime Tributário para Incentivo à Atividade Naval. (Art. 107 da Lei Complementar nº 214, de 2025)', 'Art. 107', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550016', 'Bens de capital', 'Suspensão',
  'Desoneração da aquisição de bens de capital.',
  'Desoneração da aquisição de bens de capital. (Art. 109 da Lei Complementar nº 214, de 2025)', 'Art. 109', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550017', 'Bens materiais para a Zona Franca de Manaus', 'Suspensão',
  'Importação de bem material por indústria incentivada para utilização na Zona Franca de Manaus.',
  'Importação de bem material por indústria incentivada para utilização na Zona Franca de Manaus. (Art. 443 da Lei Complementar nº 214, de 2025)', 'Art. 443', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550018', 'Áreas de livre comércio', 'Suspensão',
  'Áreas de livre comércio.',
  'Áreas de livre comércio. (Art. 462 da Lei Complementar nº 214, de 2025)', 'Art. 462', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550019', 'Minerais destinados à exportação', 'Suspensão',
  'Extração de minerais com suspensão, destinados à exportação.',
  'Extração de minerais com suspensão, destinados à exportação. (Art. 111 da Lei Complementar nº 214, de 2025)', 'Art. 111', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550020', 'Bens para pesquisa científica', 'Suspensão',
  'Importação de bens destinados à pesquisa científica e tecnológica.',
  'Importação de bens destinados à pesquisa científica e tecnológica. (Art. 112 da Lei Complementar nº 214, de 2025)', 'Art. 112', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('550', 'Suspensão', '550021', 'Industrialização por encomenda', 'Suspensão',
  'Remessa para industrialização por encomenda.',
  'Remessa para industrialização por encomenda. (Art. 113 da Lei Complementar nº 214, de 2025)', 'Art. 113', 'Sem alíquota', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('620', 'Tributação monofásica', '620001', 'Monofásica sobre combustíveis', 'Tributação monofásica',
  'Tributação monofásica sobre combustíveis.',
  'Tributação monofásica sobre combustíveis. (Art. 172 da Lei Complementar nº 214, de 2025)', 'Art. 172', 'Ad rem', 0, 0, 0, 0, 1, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('620', 'Tributação monofásica', '620002', 'Monofásica com retenção', 'Tributação monofásica',
  'Tributação monofásica com responsabilidade pela retenção sobre combustíveis.',
  'Tributação monofásica com responsabilidade pela retenção sobre combustíveis. (Art. 172 da Lei Complementar nº 214, de 2025)', 'Art. 172', 'Ad rem', 0, 0, 0, 0, 0, 1, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('620', 'Tributação monofásica', '620003', 'Monofásica com tributos retidos', 'Tributação monofásica',
  'Tributação monofásica com tributos retidos por responsabilidade sobre combustíveis.',
  'Tributação monofásica com tributos retidos por responsabilidade sobre combustíveis. (Art. 172 da Lei Complementar nº 214, de 2025)', 'Art. 172', 'Ad rem', 0, 0, 0, 0, 0, 0, 1, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('620', 'Tributação monofásica', '620004', 'Mistura de EAC acima do obrigatório', 'Tributação monofásica',
  'Tributação monofásica sobre mistura de EAC com gasolina A em percentual superior ao obrigatório.',
  'Tributação monofásica sobre mistura de EAC com gasolina A em percentual superior ao obrigatório. (Art. 172 da Lei Complementar nº 214, de 2025)', 'Art. 172', 'Ad rem', 0, 0, 0, 0, 1, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('620', 'Tributação monofásica', '620005', 'Mistura de EAC abaixo do obrigatório', 'Tributação monofásica',
  'Tributação monofásica sobre mistura de EAC com gasolina A em percentual inferior ao obrigatório.',
  'Tributação monofásica sobre mistura de EAC com gasolina A em percentual inferior ao obrigatório. (Art. 172 da Lei Complementar nº 214, de 2025)', 'Art. 172', 'Ad rem', 0, 0, 0, 0, 1, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('620', 'Tributação monofásica', '620006', 'Monofásica cobrada anteriormente', 'Tributação monofásica',
  'Tributação monofásica sobre combustíveis cobrada anteriormente.',
  'Tributação monofásica sobre combustíveis cobrada anteriormente. (Art. 172 da Lei Complementar nº 214, de 2025)', 'Art. 172', 'Ad rem', 0, 0, 0, 0, 0, 0, 0, 1, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('800', 'Transferência de crédito', '800001', 'Fusão, cisão ou incorporação', 'Transferência de crédito',
  'Fusão, cisão ou incorporação.',
  'Fusão, cisão ou incorporação. (Art. 55 da Lei Complementar nº 214, de 2025)', 'Art. 55', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('800', 'Transferência de crédito', '800002', 'Transferência de crédito do associado', 'Transferência de crédito',
  'Transferência de crédito do associado, inclusive as cooperativas singulares.',
  'Transferência de crédito do associado, inclusive as cooperativas singulares. (Art. 271 da Lei Complementar nº 214, de 2025)', 'Art. 271', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('810', 'Ajuste de IBS na ZFM', '810001', 'Crédito presumido da ZFM', 'Ajuste de IBS na ZFM',
  'Crédito presumido sobre o valor apurado nos fornecimentos a partir da Zona Franca de Manaus.',
  'Crédito presumido sobre o valor apurado nos fornecimentos a partir da Zona Franca de Manaus. (Art. 450 da Lei Complementar nº 214, de 2025)', 'Art. 450', 'Sem alíquota', 0, 0, 0, 1, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('811', 'Ajustes', '811001', 'Anulação de crédito por saídas imunes ou isentas', 'Ajustes',
  'Anulação de crédito por saídas imunes ou isentas.',
  'Anulação de crédito por saídas imunes ou isentas. (Art. 51 da Lei Complementar nº 214, de 2025)', 'Art. 51', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 1,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('811', 'Ajustes', '811002', 'Débitos de notas não processadas', 'Ajustes',
  'Débitos de notas fiscais não processadas na apuração.',
  'Débitos de notas fiscais não processadas na apuração. (Art. 41 da Lei Complementar nº 214, de 2025)', 'Art. 41', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('811', 'Ajustes', '811003', 'Desenquadramento do Simples Nacional', 'Ajustes',
  'Desenquadramento do Simples Nacional.',
  'Desenquadramento do Simples Nacional. (Art. 47 da Lei Complementar nº 214, de 2025)', 'Art. 47', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('820', 'Tributação em declaração de regime específico', '820001', 'Planos de assistência à saúde - declaração', 'Tributação em declaração de regime específico',
  'Documento com informações de fornecimento de serviços de planos de assistência à saúde, cuja tributação é declarada em regime específico.',
  'Documento com informações de fornecimento de serviços de planos de assistência à saúde, cuja tributação é declarada em regime específico. (Art. 237 da Lei Complementar nº 214, de 2025)', 'Art. 237', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('820', 'Tributação em declaração de regime específico', '820002', 'Planos de assistência funerária - declaração', 'Tributação em declaração de regime específico',
  'Documento com informações de fornecimento de serviços de planos de assistência funerária, cuja tributação é declarada em regime específico.',
  'Documento com informações de fornecimento de serviços de planos de assistência funerária, cuja tributação é declarada em regime específico. (Art. 236 da Lei Complementar nº 214, de 2025)', 'Art. 236', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('820', 'Tributação em declaração de regime específico', '820003', 'Planos de saúde de animais - declaração', 'Tributação em declaração de regime específico',
  'Documento com informações de fornecimento de serviços de planos de assistência à saúde de animais domésticos, cuja tributação é declarada em regime específico.',
  'Documento com informações de fornecimento de serviços de planos de assistência à saúde de animais domésticos, cuja tributação é declarada em regime específico. (Art. 243 da Lei Complementar nº 214, de 2025)', 'Art. 243', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('820', 'Tributação em declaração de regime específico', '820004', 'Serviços financeiros - declaração', 'Tributação em declaração de regime específico',
  'Documento com informações de prestação de serviços financeiros, cuja tributação é declarada em regime específico.',
  'Documento com informações de prestação de serviços financeiros, cuja tributação é declarada em regime específico. (Art. 182 da Lei Complementar nº 214, de 2025)', 'Art. 182', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('820', 'Tributação em declaração de regime específico', '820005', 'Concursos e prognósticos - declaração', 'Tributação em declaração de regime específico',
  'Documento com informações de fornecimento de concursos e prognósticos, cuja tributação é declarada em regime específico.',
  'Documento com informações de fornecimento de concursos e prognósticos, cuja tributação é declarada em regime específico. (Art. 246 da Lei Complementar nº 214, de 2025)', 'Art. 246', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('820', 'Tributação em declaração de regime específico', '820006', 'Bens imóveis - declaração', 'Tributação em declaração de regime específico',
  'Documento com informações de operações com bens imóveis, cuja tributação é declarada em regime específico.',
  'Documento com informações de operações com bens imóveis, cuja tributação é declarada em regime específico. (Art. 251 da Lei Complementar nº 214, de 2025)', 'Art. 251', 'Sem alíquota', 0, 0, 0, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
INSERT INTO CAD_CST_IBS_CBS (CST_CODIGO, NOME, CCLASSTRIB, NOME_CCLASSTRIB, DESCRICAO_DETALHADA,
  DESCRICAO_CCLASSTRIB, LC_REDACAO, LC_214_25, TIPO_ALIQUOTA, PRED_IBS, PRED_CBS, IND_TRIB_REGULAR,
  IND_CRED_PRES_OPER, IND_MONO_PADRAO, IND_MONO_RETEN, IND_MONO_RET, IND_MONO_DIF, IND_ESTORNO_CRED,
  DATA_INICIO_VIG, DATA_FIM_VIG, DATA_ATUALIZACAO, IND_NFE_ABI, IND_NFE, IND_NFCE, IND_CTE, IND_CTE_OS, IND_BPE, IND_BPE_TA, IND_BPE_TM,
  IND_NF3E, IND_NFSE, IND_NFSE_VIA, IND_NFCOM, IND_NFAG, IND_NFGAS, IND_DERE, ANEXO, LINK, ATIVO, DATA_CADASTRO)
VALUES ('830', 'Exclusão da base de cálculo', '830001', 'Energia elétrica fornecida pela distribuidora', 'Exclusão da base de cálculo',
  'Documento com exclusão da base de cálculo da CBS e do IBS de energia elétrica fornecida pela distribuidora à unidade consumidora.',
  'Documento com exclusão da base de cálculo da CBS e do IBS de energia elétrica fornecida pela distribuidora à unidade consumidora. (Art. 28 da Lei Complementar nº 214, de 2025)', 'Art. 28', 'Padrão', 0, 0, 1, 0, 0, 0, 0, 0, 0,
  DATE '2026-01-01', NULL, TIMESTAMP '2025-10-01 00:00:00', 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, NULL, 'https://www.planalto.gov.br/ccivil_03/leis/lcp/lcp214.htm', 'SIM', CURRENT_DATE);
)SQL";

} // namespace uAtualizarBanco
