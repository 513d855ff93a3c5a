/* Domains shared by the base schema and by the update scripts the program
   runs at start-up (those scripts use them and never create them).

   Texts take the database's default character set (WIN1252), so a column
   of these domains may be compared with COLLATE WIN_PTBR.

   FBOOLEAN holds the flags 'SIM'/'NAO'. It carries no CHECK on purpose:
   readers treat every value other than exactly 'SIM' (lower case, an
   abbreviation, NULL) as "no", and tables that want a strict flag declare
   their own check constraint. */

CREATE DOMAIN FINTEIRO AS INTEGER;          /* integers and keys */
CREATE DOMAIN FVALOR   AS NUMERIC(18,4);    /* amounts, quantities, rates: 4-decimal fixed point */
CREATE DOMAIN FCODIGO  AS VARCHAR(50);      /* short codes */
CREATE DOMAIN FDATA    AS DATE;
CREATE DOMAIN FHORA    AS TIME;
CREATE DOMAIN DATAHORA AS TIMESTAMP;
CREATE DOMAIN FNOME    AS VARCHAR(200);     /* names and titles */
CREATE DOMAIN FTEXTO   AS VARCHAR(4000);    /* long texts, notes, log details */
CREATE DOMAIN FBOOLEAN AS VARCHAR(3);       /* 'SIM' / 'NAO' */

COMMIT;
