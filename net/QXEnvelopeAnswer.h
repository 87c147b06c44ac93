#pragma once

#include <memory>
#include <string>

class QXNetDataModel;

// What a request of the envelope road answered, handed to its completion beside the outcome: the
// envelope read from the answer's "dto" and the answer's bytes as they came (for a cache that keeps
// them). Unless the outcome succeeded, the envelope is empty (never null) and there are no bytes.
// Both belong to the request: a completion that keeps them past its call copies them.
struct QXEnvelopeAnswer {
    const std::shared_ptr<QXNetDataModel>& envelope;
    const std::string& bytes;
    // A list whose data came as null, or was left out: the envelope holds the empty list in its
    // place, which a screen shows as no rows. As proof that the server holds no such row (a record
    // a lost save may have made) it proves nothing.
    bool listAnsweredNull { false };
};
