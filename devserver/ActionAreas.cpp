/*
 * Gathers the handlers of the areas into one table, where a name registered by two of them makes
 * ActionTable::add throw std::logic_error.
 */
#include "devserver/ActionAreas.h"

#include "devserver/ActionTable.h"

namespace devserver {

void registerAllActions(ActionTable& table)
{
    registerSessionActions(table);
    registerHomeActions(table);
    registerFormActions(table);
    registerAttachmentActions(table);
    registerUploadActions(table);
    registerReportActions(table);
    registerWorkflowActions(table);
    registerCommentActions(table);
    registerPersonalActions(table);
    registerConsultantActions(table);
}

} // namespace devserver
