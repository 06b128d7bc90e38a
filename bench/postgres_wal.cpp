/*
 * Fills the write-ahead log with throwaway rows and then checkpoints, counting the segment files
 * before and after to show the effect.
 */
#include "postgres_wal.h"

#include <cstdio>

#include "store/database.h"

namespace tolvani::bench {

void recycle_wal_segments(const std::string& url, int megabytes) {
    Database database(url, 1);
    // The order matters: fill, drop, checkpoint, count. For 64 megabytes the filler is 64 * 1000 =
    // 64000 rows of 1000 characters each.
    auto recycle = [megabytes](soci::session& session) {
        int segments_before = 0;
        session << "SELECT count(*) FROM pg_ls_waldir()", soci::into(segments_before);
        // About 1 kB of log per row; the table is dropped before the checkpoint, so that only the log is
        // written.
        session << "CREATE TABLE bench_wal_filler AS SELECT repeat('x', 1000) AS filler "
                   "FROM generate_series(1, :rows)",
            soci::use(megabytes * 1000);
        session << "DROP TABLE bench_wal_filler";
        session << "CHECKPOINT";
        int segments_after = 0;
        session << "SELECT count(*) FROM pg_ls_waldir()", soci::into(segments_after);
        std::printf("write-ahead log: %d segments before, %d after writing %d MB and a checkpoint\n",
                    segments_before, segments_after, megabytes);
    };
    // A database error in any of the statements skips the rest and the summary line, but the
    // caller goes on with its runs. Other exceptions pass through, as does anything thrown while
    // `database` is constructed.
    try {
        database.with_session(recycle);
    } catch (const soci::soci_error& error) {
        std::printf("write-ahead log not prepared, new segments will be created during the runs: %s\n",
                    error.what());
    }
}

}  // namespace tolvani::bench
