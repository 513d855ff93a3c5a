/*
 * Locks a row by fetching it, rerunning on update conflicts.
 */
#include "RowLock.h"

#include "Query.h"

namespace zorv::db {

bool lockRow(Connection& conn, const QString& sql, const Params& params)
{
    // Each run builds a fresh Query, so no cursor carries over.
    return retryOnUpdateConflict([&] {
        Query q(conn, sql);
        q.bind(params).open();
        return q.next();
    });
}

} // namespace zorv::db
