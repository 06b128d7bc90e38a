#pragma once

#include <string>

namespace tolvani::bench {

// A fresh PostgreSQL cluster creates each new 16 MB segment of its write-ahead log (writes and flushes
// it) while every commit waits, some 20 ms every few seconds under this load; an established cluster
// reuses the segments that its checkpoints retire instead. Writing `megabytes` of log and checkpointing
// gives a fresh cluster such segments to reuse, so that the figures are those of an established one.
// Says on stdout what it did, or why it could not (CHECKPOINT needs a superuser).
void recycle_wal_segments(const std::string& url, int megabytes);

}  // namespace tolvani::bench
