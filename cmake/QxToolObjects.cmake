# The files that the command-line tools take from the libraries of QX_TOOL_FILE_LIBRARIES
# (cmake/QxTargets.cmake): they compile file by file, so that a tool takes them without the screen
# files that a group would bring along; the rest of those libraries compile in groups. From lld's
# record of the five tools' links (--why-extract, build/<preset>/tool-objects).
set(QX_TOOL_OBJECTS
    attachments/AmrWavConverter.cpp
    attachments/QXAttachmentFileNames.cpp
    attachments/QXAttachmentsModel.cpp
    attachments/QXDataServiceAttachments.cpp
    attachments/QXDownloadQueueStore.cpp
    attachments/QXFileModel.cpp
    attachments/QXFilesDownloadManage.cpp
    attachments/UploadTicket.cpp
    comment/CommentChatMessageText.cpp
    comment/CommentMessageFiles.cpp
    comment/QXCommentMessage.cpp
    comment/QXCommentThread.cpp
    comment/QXSendingConmmentMessage.cpp
    foundation/QXBaseModel.cpp
    foundation/QXCommonUtil.cpp
    foundation/QXCoreDataStack.cpp
    foundation/QXFilesManager.cpp
    foundation/QXJavaScriptString.cpp
    foundation/QXModelFieldTable.cpp
    foundation/QXSessionFolders.cpp
    report/model/QXReportColumnCellModel.cpp
    report/model/QXReportDataProcessor.cpp
    report/model/QXReportFieldModel.cpp
    report/model/QXReportLineModel.cpp
    report/model/QXReportListCellModel.cpp
    report/model/QXReportQueryModel.cpp
    report/model/QXReportTplModel.cpp
    report/model/ReportConditionStyle.cpp
    report/model/ReportNumberFormatter.cpp
    report/model/ReportOperator.cpp
    report/model/ReportPageGroups.cpp
    report/model/ReportPieSlices.cpp
    report/model/ReportText.cpp
    workflow/QXWFDataInstanceModel.cpp
    workflow/QXWFDataProcessor.cpp
    workflow/QXWFDataProcessorLoad.cpp
    workflow/QXWFDataProcessorSave.cpp
    workflow/QXWFListCellModel.cpp
    workflow/QXWFRunHistoryEntry.cpp
    workflow/QXWFTplModel.cpp
    workflow/WorkflowActionCode.cpp
    workflow/WorkflowStatus.cpp
)
