-- The product row's main GTIN (CODIGO_BARRA, read by the NFC-e and NF-e, the labels, the
-- purchase link and the searches) is the product's first barcode, the one the product register
-- shows; products registered before kept it only among their barcodes. A product without
-- barcode rows keeps the main GTIN it has.
UPDATE CAD_PRODUTOS P
SET P.CODIGO_BARRA = (SELECT FIRST 1 CB.COD_BARRAS FROM CAD_PRODUTOS_CODBARRAS CB
                      WHERE CB.ID_PRODUTO = P.CODIGO ORDER BY CB.ID)
WHERE EXISTS (SELECT 1 FROM CAD_PRODUTOS_CODBARRAS CB WHERE CB.ID_PRODUTO = P.CODIGO)
AND P.CODIGO_BARRA IS DISTINCT FROM (SELECT FIRST 1 CB.COD_BARRAS FROM CAD_PRODUTOS_CODBARRAS CB
                                     WHERE CB.ID_PRODUTO = P.CODIGO ORDER BY CB.ID);
