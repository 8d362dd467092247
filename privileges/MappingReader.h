#pragma once
// Reads the mappings an attachment is under: the database's own
// (RDB$AUTH_MAPPING) and the server's global ones (SEC$GLOBAL_AUTH_MAPPING,
// which any attachment that uses the server's security database reads,
// whoever logged in).
#include "privileges/MappingRules.h"

class TIBDatabase;
class TIBTransaction;

struct TMappingReading {
    std::vector<TMapping> Mappings; // the database's, then the global ones
    // Why the global ones could not be read; empty when they were.
    QString GlobalError;
};

// In `transaction`, which must be started or startable; a failure to read
// the database's own mappings throws, the global ones' is kept.
TMappingReading ReadMappings(TIBDatabase *database, TIBTransaction *transaction);
