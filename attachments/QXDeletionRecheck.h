#pragma once

#include "platform/base/Value.h"

#include <functional>
#include <memory>
#include <vector>

class QXAttachmentsModel;
class QXFormFieldCellModel;

// What the server kept after a deletion of a field's files whose answer was lost on the way: the
// server may have deleted them all the same, and only the field's list, read again, can tell.
class QXDeletionRecheck {
public:
    // The list read (the field's value as the server holds it) and, of the records sent for
    // deletion, those it no longer holds. The field is null when it went while the list was read.
    using Done = std::function<void(const std::shared_ptr<QXFormFieldCellModel>& field, const qx::Value& list,
        const std::vector<std::shared_ptr<QXAttachmentsModel>>& gone)>;

    // Reads the field's list on the next turn of the main loop: the sender cancels every running
    // request after a failed one's callback, so a request made in that callback would never go.
    // Done is called only when the list came; a failure to read it is told by the data service.
    static void readFieldListAgain(const std::shared_ptr<QXFormFieldCellModel>& field,
        std::vector<std::shared_ptr<QXAttachmentsModel>> records, Done done);

    // Of an article's attachments sent for deletion, those the article no longer lists.
    using ArticleDone = std::function<void(const std::vector<std::shared_ptr<QXAttachmentsModel>>& gone)>;

    // The same for the attachments of an article (the records' instance id): the article is read
    // again and its attachment text ("id,id|name,name") tells which files it still has. Done is
    // called only when the article came; a request that failed leaves the rows as they are, under
    // the sender's message, for the next time the article is opened.
    static void readArticleListAgain(std::vector<std::shared_ptr<QXAttachmentsModel>> records, ArticleDone done);
};
