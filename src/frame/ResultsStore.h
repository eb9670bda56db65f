#pragma once

#include "frame/MissedKeys.h"

namespace kavoret {

// The results file as the screens use it. File errors are handled inside
// (retries, the message, and the end of the program where fatal).
class ResultsStore {
public:
    virtual ~ResultsStore() = default;
    // Recomputes every per-(level, student) figure of the shared state from the file.
    virtual void 回数求() = 0;
    // Records the finished run of the shared state at this level and sets the
    // best-time flags.
    virtual void Seisekikiroku(int level) = 0;
    // Keeps the keys of the logged-in student's finished run at this level in
    // the student's side file, after the run itself is recorded. A failure is
    // reported and changes nothing else: the run stays recorded.
    virtual void recordMissedKeys(int level, const KeyCounts& counts) = 0;
    // Reads what was added to the file since the last read (by this computer
    // or another) into the loaded records the listings and the statistics
    // sheets show; the tallied tables stay as the last tally left them.
    virtual void refreshRecords() = 0;
};

} // namespace kavoret
