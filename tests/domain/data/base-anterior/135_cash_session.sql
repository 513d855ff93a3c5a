/* One open cash register per user and terminal in a company. The opening dialog checks it
   before writing, and this index keeps it when two terminal programs or two quick presses
   open at the same moment: the second insert waits for the first and is refused once the
   first commits. Closed sessions leave the key (NULL), so any number of them may exist. */
CREATE UNIQUE INDEX UNQ_CAIXA_ABERTO ON CAIXA
    COMPUTED BY (IIF(STATUS = 'ABERTO', EMPRESA || '|' || ID_USUARIO || '|' || COALESCE(NOME_TERMINAL, ''), NULL));

COMMIT;
