/* At most one active CONFIG_VERSAO row. A new database has none: the first
   start of the program creates it. When several terminals start together on
   a new database, the second insert of an active row fails on this index
   and that terminal uses the row the first one created. (A unique index
   admits any number of NULLs: rows with ATIVO other than 'SIM' are free.) */
CREATE UNIQUE INDEX IDX_CONFIG_VERSAO_ATIVO ON CONFIG_VERSAO
    COMPUTED BY (CASE WHEN ATIVO = 'SIM' THEN 1 END);

COMMIT;
