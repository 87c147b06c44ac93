/*
 * Runs one comment thread: it shows the cached messages, polls a report for new ones, and saves
 * texts, pictures and voices as records of a storage form. start() has to come first, because it
 * creates the form processor that sending writes through. Once form and server time are loaded, a
 * timer steps a local copy of the server clock and begins a poll after a run of quiet steps. A
 * message being sent sits in both the send list and the shown list until a later poll replaces it
 * with the stored copy. Messages whose answer was lost wait in a list of their own until the
 * thread is read back.
 */
#include "comment/QXCommentThread.h"

#include "attachments/AmrWavConverter.h"
#include "attachments/UploadTicket.h"
#include "comment/CommentMessageFiles.h"
#include "comment/CommentPictures.h"
#include "comment/QXCommentNotifications.h"
#include "comment/QXCommentMessage.h"
#include "comment/QXSendingConmmentMessage.h"
#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCoreDataStack.h"
#include "net/QXClientConfigDataModel.h"
#include "net/QXDataService.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXServerAlertHold.h"
#include "net/QXServerNotices.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Regex.h"
#include "platform/base/UUID.h"
#include "platform/net/HTTPClient.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/ApplicationState.h"
#include "platform/store/ManagedObjectContext.h"
#include "report/model/QXReportColumnCellModel.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportQueryModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

using qx::Value;

namespace {

// The same header serves three times: as the sort column of the report, as the query condition
// that asks for newer records, and as the key to read a row by when the report's column map gives
// none.
constexpr const char* orderIndexHeader = "OrderIndex";
// Goes into the requested key exactly as written; nothing here replaces it with the real file
// name.
constexpr const char* fileNamePlaceholder = "${filename}";

// A view, not a copy: the string has to outlive the span.
std::span<const uint8_t> bytesOf(const std::string& text)
{
    return { reinterpret_cast<const uint8_t*>(text.data()), text.size() };
}

// Takes the getter as a member pointer, so one helper covers every user field. With nobody signed
// in the answer is an empty string, not an error.
std::string currentUserText(const qx::Value& (QXUserModel::*member)() const)
{
    auto user = QXSessionState::shared().currentUser();
    return user ? ((*user).*member)().stringValue() : std::string();
}

// The length in whole seconds of a WAV of 8 kHz mono 16-bit samples, or none with the reason for
// any other file: the voice road converts exactly that format.
std::optional<int64_t> voiceSeconds(const std::string& wav, std::string* error)
{
    auto fail = [&](const char* why) -> std::optional<int64_t> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // WAV numbers are little-endian: the bytes 40 1F read as 0x1F40, which is 8000. Each byte
    // passes through uint8_t first, because char may be signed and a byte of 0x80 or more would
    // otherwise fill the higher bits with ones. Neither lambda checks the length, so the bytes
    // must be known to be there before the call.
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(wav[at]) | static_cast<uint8_t>(wav[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0)
        return fail("语音文件不是 WAV 文件");
    bool formatSeen = false;
    // Walks the chunks behind the 12-byte RIFF header: four bytes of id, four of length, then the
    // body. The loop condition guarantees that a whole chunk header can be read. Chunks of other
    // kinds are stepped over, and the walk ends at the first data chunk.
    for (size_t at = 12; at + 8 <= wav.size();) {
        std::string id = wav.substr(at, 4);
        uint64_t length = u32(at + 4);
        size_t body = at + 8;
        if (id == "fmt ") {
            if (body + 16 > wav.size())
                return fail("语音文件已损坏");
            // Offsets into the fmt body: 0 is the encoding, where 1 means PCM, 2 the channel
            // count, 4 the sample rate and 14 the bits per sample.
            if (u16(body) != 1 || u16(body + 2) != 1 || u32(body + 4) != AmrWavConverter::sampleRate || u16(body + 14) != 16)
                return fail("语音必须是 8 kHz 单声道 16 位的 WAV 文件");
            formatSeen = true;
        } else if (id == "data") {
            // Sound data ahead of its format cannot be measured, since the bytes per second have
            // not been confirmed yet.
            if (!formatSeen)
                return fail("语音文件已损坏");
            // A data length that claims more than the file holds is cut to the bytes present. At
            // 8000 samples of 2 bytes a second takes 16000 bytes, so 40000 bytes give 2 and 15999
            // give 0; the division drops the fraction.
            uint64_t available = std::min<uint64_t>(length, wav.size() - body);
            return static_cast<int64_t>(available / (AmrWavConverter::sampleRate * 2));
        }
        // Chunks are padded to an even length, and the pad byte is not counted in the length: a
        // body of 5 bytes starting at 20 puts the next header at 26, not 25.
        at = body + length + (length & 1);
    }
    return fail("语音文件没有声音数据");
}

} // namespace

// The constructor is reached through here so that a shared_ptr owns the thread from the start;
// start() calls shared_from_this(), which needs such an owner.
std::shared_ptr<QXCommentThread> QXCommentThread::create(Value objTplId, Value objInstanceId, std::shared_ptr<qx::ManagedObjectContext> context)
{
    return std::shared_ptr<QXCommentThread>(new QXCommentThread(std::move(objTplId), std::move(objInstanceId), std::move(context)));
}

QXCommentThread::QXCommentThread(Value objTplId, Value objInstanceId, std::shared_ptr<qx::ManagedObjectContext> context)
    : m_objTplId(std::move(objTplId))
    , m_objInstanceId(std::move(objInstanceId))
    , m_context(std::move(context))
    , m_commentBaseMessage(Value::dictionary())
    , m_serverTime(qx::Date::now())
    , m_pollRows(Value::array())
{
}

// Cancels the pending step and the activation subscription, for an owner that drops the thread
// without close().
QXCommentThread::~QXCommentThread()
{
    stop();
}

// MARK: - Configuration and start-up

std::optional<std::string> QXCommentThread::reportIdFromText(const std::string& text)
{
    // The non-greedy group stops at the first closing brace, so "{12}{34}" gives "12". The braces
    // are then stripped from the match. Text without a pair of braces gives none, while "{}" gives
    // an empty id, which configuredReportId() also treats as no report.
    static const qx::Regex braced("\\{(.*?)\\}");
    auto match = braced.firstMatch(text);
    if (!match)
        return std::nullopt;
    std::string id = match->text();
    std::erase_if(id, [](char c) { return c == '{' || c == '}'; });
    return id;
}

std::optional<std::string> QXCommentThread::configuredReportId()
{
    auto lookup = QXDataService::getClientConfigInstancesWithFunctionName(configName, Value(reportItemName), Value(), Value(), Value());
    Value record = lookup.item ? lookup.item->formDatas().at(0) : Value();
    Value text = record.get(reportIdKey);
    auto id = QXCommonUtil::checkNotNull(text) ? reportIdFromText(text.stringValue()) : std::nullopt;
    if (!id || id->empty()) {
        qx::Log::warning("QXCommentThread: the configuration \"评论功能配置\" names no comment report; the thread shows only its cached messages");
        return std::nullopt;
    }
    return id;
}

// Reports through the block how far the start came. Without a storage form the answer is
// NotConfigured and comes before this call returns; otherwise it comes after the form data has
// loaded, so a caller has to cope with both.
void QXCommentThread::start(StartBlock block)
{
    auto lookup = QXDataService::getClientConfigInstancesWithFunctionName(configName, Value(storageFormItemName), Value(), Value(), Value());
    std::shared_ptr<QXFormTemplateModel> storageForm = lookup.item ? std::dynamic_pointer_cast<QXFormTemplateModel>(lookup.item->formTplRecord()) : nullptr;
    // A configuration read without the form layer's template factory keeps only the template's
    // dictionary: the storage form is built from it here.
    if (!storageForm && lookup.item && lookup.item->formTplData().isDictionary() && lookup.item->formTplData().count() > 0)
        storageForm = QXBaseModel::modelWithDicData<QXFormTemplateModel>(lookup.item->formTplData());
    if (!storageForm) {
        if (block)
            block(StartOutcome::NotConfigured);
        return;
    }
    // Created only once a storage form is known. Until then field() finds nothing, and the sending
    // methods, which use this processor without checking it, must not be called.
    m_formDataProcessor = QXFormDataProcessor::create();
    m_formDataProcessor->templateStore().setTemplateModel(storageForm);
    m_formDataProcessor->setFormTplId(storageForm->Id());
    // The load holds the thread until it ends, so a thread whose screen is closing still finishes
    // starting into a stopped state rather than losing the answer.
    auto self = shared_from_this();
    m_formDataProcessor->loadFormDataWithFinishedBlock([self, block](const QXOutcome& outcome) {
        if (!outcome.success()) {
            if (block)
                block(StartOutcome::FormLoadFailed);
            return;
        }
        self->storageFormLoaded(block);
    });
}

void QXCommentThread::storageFormLoaded(const StartBlock& block)
{
    // The steps depend on their order. The cache is read before the first poll, so that the poll
    // asks only for records newer than the cached ones. m_running is set before runServerTime(),
    // which does nothing otherwise. The block hears Running before the first poll can begin, so a
    // screen can show the cached rows at once.
    QXDataService::getServerTimeWithFinishedBlock(qx::weakLambda(this, [block](QXCommentThread& self, const qx::Date& time, const QXOutcome&) {
        self.m_serverTime = time;
        self.setCommentBaseMessage();
        self.getLocalChatMessage();
        self.m_running = true;
        // The clock here advances only by timer steps, so it falls behind while the application is
        // not running them. Coming back to the front therefore reads the server's time again.
        self.m_activeSubscription = qx::NotificationCenter::defaultCenter().subscribe(
            qx::ApplicationState::notificationName(qx::ApplicationState::Event::DidBecomeActive),
            qx::weakLambda(&self, [](QXCommentThread& thread, const qx::Notification&) { thread.reviseServerTime(); }));
        if (block)
            block(StartOutcome::Running);
        self.runServerTime();
    }));
}

// Ends the stepping but not a poll or a send already on its way: their callbacks still run while
// the thread object lives. Zero in m_stepTimer means that no step is pending, so calling this
// again finds nothing to cancel.
void QXCommentThread::stop()
{
    m_running = false;
    if (m_stepTimer) {
        qx::RunLoop::main().cancel(m_stepTimer);
        m_stepTimer = 0;
    }
    m_activeSubscription.cancel();
}

// Looks a form field up by its caption. Null covers both a thread that has not been started and a
// storage form without that field, which is why callers test the answer: a form lacking an
// optional field is simply not given that value.
std::shared_ptr<QXFormFieldCellModel> QXCommentThread::field(const char* caption) const
{
    if (!m_formDataProcessor)
        return nullptr;
    auto& fields = *m_formDataProcessor->formDicWithFieldCaption();
    auto found = fields.find(caption);
    return found == fields.end() ? nullptr : found->second;
}

// Fills in what stays the same for all messages of the thread. The form fields are set once here
// and sendCommentNewMessage() does not set them again; the sender's three values also go into the
// base message, from which new sending messages are built.
void QXCommentThread::setCommentBaseMessage()
{
    auto user = QXSessionState::shared().currentUser();
    Value userId = user ? user->userId() : Value();
    Value positionId = user ? user->positionId() : Value();
    // Position name and real name joined by a hyphen. With nobody signed in only the "-" remains.
    Value userName = Value((user ? user->currentPositionName().stringValue() : std::string()) + "-" + (user ? user->userRealName().stringValue() : std::string()));
    const std::pair<const char*, Value> threadFields[] = {
        { "UserId", userId },
        { "UserName", userName },
        { "PositionId", positionId },
        { "ObjType", Value(threadObjectType) },
        { "ObjTplId", m_objTplId },
        { "ObjInstanceId", m_objInstanceId },
    };
    for (auto& [caption, value] : threadFields) {
        if (auto model = field(caption))
            model->setValue(value);
    }
    m_commentBaseMessage.set("UserId", userId);
    m_commentBaseMessage.set("UserName", userName);
    m_commentBaseMessage.set("PositionId", positionId);
}

// Removes what belonged to the previous message, so that a text does not carry the last picture's
// FileId, or a picture the last text's mentions. The sender's values stay. MessageType and
// SendingTime also stay, because every composing path overwrites them before building its message.
void QXCommentThread::clearOldMessage()
{
    for (const char* key : { "FileId", "MessageContent", "BeAtedActors", "RecordDuration" })
        m_commentBaseMessage.remove(key);
}

void QXCommentThread::listChanged(bool animated)
{
    if (m_listChangedBlock)
        m_listChangedBlock(animated);
}

// MARK: - The report processor

std::shared_ptr<QXReportDataProcessor> QXCommentThread::reportDataProcessor()
{
    if (m_reportDataProcessor)
        return m_reportDataProcessor;
    // The configuration is read once for each thread, even if it names no report. After a failed
    // reading each poll gives up quietly instead of looking it up and logging the warning again; a
    // report configured later is seen by a new thread only.
    if (!m_reportIdRead) {
        m_reportIdRead = true;
        m_reportId = configuredReportId();
    }
    if (!m_reportId)
        return nullptr;
    m_reportDataProcessor = QXReportDataProcessor::create();
    m_reportDataProcessor->setReportTplId(Value(*m_reportId));
    m_reportDataProcessor->setLimit(Value(pollPageSize));
    installReportHooks(*m_reportDataProcessor);
    return m_reportDataProcessor;
}

// Turns the general report processor into this thread's reader: sorted by OrderIndex with the
// newest first, limited to this object's records above the last known index, and handing over raw
// rows instead of line models.
void QXCommentThread::installReportHooks(QXReportDataProcessor& processor)
{
    QXReportDataProcessor::StepHooks hooks;
    hooks.afterPrepareReportColumns = [](QXReportDataProcessor& processor) {
        auto& columns = processor.columnsDicWithHeader();
        auto found = columns.find(orderIndexHeader);
        if (found != columns.end())
            processor.setCurrentSort(found->second->fieldMap());
        processor.setCurrentDir(Value("DESC"));
    };
    hooks.afterPrepareReportQueryColumns = qx::weakLambda(this, [](QXCommentThread& self, QXReportDataProcessor& processor) {
        for (auto& condition : processor.reportQueryColumns()) {
            std::string header = condition->header().stringValue();
            if (header == "ObjType") {
                condition->setDestValue(Value(threadObjectType));
                condition->setOperatorName(Value("="));
            } else if (header == "ObjTplId") {
                condition->setDestValue(self.m_objTplId);
                condition->setOperatorName(Value("="));
            } else if (header == "ObjInstanceId") {
                condition->setDestValue(self.m_objInstanceId);
                condition->setOperatorName(Value("="));
            } else if (header == orderIndexHeader) {
                // Held weakly, as the condition belongs to the processor. Its value is not set
                // here because the index grows from poll to poll; the hook below fills it in
                // whenever a query string is about to be built.
                self.m_lastMessageIndexQueryModel = condition;
                condition->setOperatorName(Value(">"));
            }
        }
    });
    // m_lastMessageIndex does not move while the pages of one poll are being read, since rows are
    // stored only after the last page. Every page is therefore asked with the same lower bound,
    // and the page offsets stay aligned. If the newest known index is 120, all pages ask for
    // records above 120.
    hooks.beforePackageReportQueryString = qx::weakLambda(this, [](QXCommentThread& self, QXReportDataProcessor&) {
        if (auto condition = self.m_lastMessageIndexQueryModel.lock())
            condition->setDestValue(Value(std::to_string(self.m_lastMessageIndex)));
    });
    hooks.insteadOfPackageReportData = qx::weakLambda(this, [](QXCommentThread& self, QXReportDataProcessor&, const Value& rows) {
        // A page is at most the rows asked for, the newest first: a server that answers more does
        // not make the poll store them all, and the next page starts where this one ended.
        self.m_lastPageRowCount = std::min(rows.count(), static_cast<size_t>(pollPageSize));
        for (size_t i = 0; i < self.m_lastPageRowCount; ++i)
            self.m_pollRows.append(rows.at(i));
        // The empty vector leaves the processor without line models to build; the rows wait in
        // m_pollRows for storeRows().
        return std::vector<std::shared_ptr<QXReportLineModel>> {};
    });
    processor.setStepHooks(std::move(hooks));
}

// MARK: - The cache

void QXCommentThread::getLocalChatMessage()
{
    // Starting from 0 makes an empty cache ask for the whole thread, because storeRows() accepts
    // positive indexes only.
    m_lastMessageIndex = 0;
    if (m_context) {
        QXCommentMessage::registerEntityClass();
        qx::FetchRequest request { QXCoreDataStack::commentMessageEntityName,
            qx::Predicate::equal("objType", Value(threadObjectType)) && qx::Predicate::equal("objTplId", m_objTplId)
                && qx::Predicate::equal("objInstanceId", m_objInstanceId),
            { qx::SortDescriptor { "orderIndex", true } }, 0 };
        std::string error;
        auto objects = m_context->executeFetchRequest(request, &error);
        if (!error.empty())
            qx::Log::error("QXCommentThread: the message cache could not be read: " + error);
        for (auto& object : objects) {
            auto message = std::dynamic_pointer_cast<QXCommentMessage>(object);
            if (message)
                addStoredMessage(message);
        }
    }
    listChanged(false);
}

// The single way for stored messages, cached or polled, to enter the lists. The set of known
// indexes lets each OrderIndex in once, so a record met twice does not show twice. Callers must
// pass messages in ascending order, as they are appended and not sorted here.
void QXCommentThread::addStoredMessage(const std::shared_ptr<QXCommentMessage>& message)
{
    int64_t index = message->orderIndex();
    if (!m_knownOrderIndexes.insert(index).second)
        return;
    m_lastMessageIndex = std::max(m_lastMessageIndex, index);
    MessageType type = message->messageType();
    // A message of a type this client does not know is kept (the poll goes on past it) but not
    // shown: it has nothing this client can show.
    if (type == MessageType::Unknown) {
        qx::Log::warning("QXCommentThread: a comment message of an unknown type is not shown: " + message->value("messageType").description());
        return;
    }
    m_dataSourceArray.push_back(message);
    if (type == MessageType::Image || type == MessageType::Video)
        m_allImageMessages.push_back(message);
    else if (type == MessageType::Voice) {
        // Both user and position have to match for a voice to count as one's own. A voice sent by
        // the same user from another position is listed here with those of other people.
        bool fromThisPosition = message->userId() == currentUserText(&QXUserModel::userId)
            && message->positionId() == currentUserText(&QXUserModel::positionId);
        if (!fromThisPosition)
            m_allVoiceMessages.push_back(message);
    }
}

// MARK: - The clock and the poll

void QXCommentThread::scheduleStep()
{
    // One shot, renewed by runServerTime() on each step. The handle is cleared first because this
    // timer has already fired and must not be cancelled as if still pending. The step block is
    // copied before the call, so it may replace m_stepBlock while it runs.
    m_stepTimer = qx::RunLoop::main().postAfter(stepSeconds, qx::weakLambda(this, [](QXCommentThread& self) {
        if (!self.m_running)
            return;
        self.m_stepTimer = 0;
        self.m_serverTime = self.m_serverTime.addingSeconds(stepSeconds);
        self.runServerTime();
        if (auto block = self.m_stepBlock)
            block();
    }));
}

void QXCommentThread::runServerTime()
{
    if (!m_running)
        return;
    // storageFormLoaded() and the timer both come through here; cancelling a pending step keeps a
    // single chain of steps, or the clock would run twice as fast.
    if (m_stepTimer)
        qx::RunLoop::main().cancel(m_stepTimer);
    scheduleStep();
    // Any request of the application in flight, of this thread or another screen, holds the poll
    // back, and a busy second does not count.
    if (qx::HTTPClient::shared().operationCount() > 0)
        return;
    // Polls when the counter is 0 and then counts quiet steps up to the limit. If idleStepsPerPoll
    // were 5, polls would fall on quiet steps 1, 6 and 11. The busy return above leaves the
    // counter alone, so a poll that is due stays due until the first quiet step.
    if (m_refreshDuration == 0)
        poll();
    if (++m_refreshDuration >= idleStepsPerPoll)
        m_refreshDuration = 0;
}

void QXCommentThread::reviseServerTime()
{
    QXDataService::getServerTimeWithFinishedBlock(qx::weakLambda(this, [](QXCommentThread& self, const qx::Date& time, const QXOutcome&) { self.m_serverTime = time; }));
}

// Begins one poll unless another is running or no report is configured. m_pollsBegun rises only
// when a poll really begins; readBack() and reconcileSendList() use it as the poll's number to
// tell whether a poll started early or late enough to count.
void QXCommentThread::poll()
{
    if (m_pollRunning)
        return;
    auto processor = reportDataProcessor();
    if (!processor)
        return;
    m_pollRunning = true;
    ++m_pollsBegun;
    m_pollRows = Value::array();
    m_lastPageRowCount = 0;
    m_pollPageStart = 0;
    processor->loadDataWithFinishedBlock(qx::weakCallback(this, &QXCommentThread::pollPageFinished));
}

void QXCommentThread::pollPageFinished(const QXOutcome& outcome)
{
    auto processor = m_reportDataProcessor;
    if (!outcome.success()) {
        // Nothing of a poll that failed half-way is kept: the next poll asks again from the same
        // index, so the pages already read are not lost for good.
        m_pollRunning = false;
        m_pollRows = Value::array();
        settleLostSends(false);
        updateCommentStatus();
        if (m_pollFinishedBlock)
            m_pollFinishedBlock(outcome, 0);
        return;
    }
    // Exactly a full page does not prove that more follows. With 2 full pages of records and
    // nothing else, a third request is made, brings no rows and ends the poll. The row count is
    // reset before each request, so that a page that brings nothing cannot be taken for another
    // full one.
    if (m_lastPageRowCount >= static_cast<size_t>(pollPageSize)) {
        // A full page: older new records may follow on the next one.
        m_pollPageStart += pollPageSize;
        m_lastPageRowCount = 0;
        processor->setReportDataCount(m_pollPageStart);
        processor->appendDataWithFinishedBlock(qx::weakCallback(this, &QXCommentThread::pollPageFinished));
        return;
    }
    // The order matters: the new rows are stored first, so that settleLostSends() and
    // reconcileSendList() can find the stored copies among them. The first may mark a message as
    // sent, and the second then takes its sending row out. m_pollRunning is cleared before either,
    // since callbacks made from here may lead to another poll.
    size_t before = m_dataSourceArray.size();
    Value rows = m_pollRows;
    m_pollRows = Value::array();
    size_t added = storeRows(rows);
    m_pollRunning = false;
    settleLostSends(true);
    bool moved = reconcileSendList();
    // A change in length covers shown rows that neither of the other two tests reports. The list
    // is announced as animated only when records arrived, not when sending rows merely moved or
    // went.
    if (added > 0 || moved || before != m_dataSourceArray.size())
        listChanged(added > 0);
    updateCommentStatus();
    if (m_pollFinishedBlock)
        m_pollFinishedBlock(QXOutcome::succeeded(), added);
}

// Turns the raw rows of a finished poll into stored messages and returns how many were stored.
// Messages of an unknown type are counted too, although they are not shown.
size_t QXCommentThread::storeRows(const Value& rows)
{
    auto processor = m_reportDataProcessor;
    if (!processor)
        return 0;
    // Rows are keyed by the column's field map, which may differ from its header. The header is
    // the fallback for the index; without an ObjInstanceId column the check of the thread is left
    // out.
    std::string orderKey = orderIndexHeader;
    std::string instanceKey;
    for (auto& column : processor->reportColumns()) {
        if (column->header().stringValue() == orderIndexHeader)
            orderKey = column->fieldMap().stringValue();
        else if (column->header().stringValue() == "ObjInstanceId")
            instanceKey = column->fieldMap().stringValue();
    }

    // The rows come newest first, page after page; the thread grows oldest first. A record that a
    // later page repeats (new records pushed it along) is taken once.
    std::vector<std::pair<int64_t, Value>> fresh;
    std::set<int64_t> seen;
    for (auto& row : rows.items()) {
        if (!row.isDictionary()) {
            qx::Log::warning("QXCommentThread: a comment report row that is not a record was skipped");
            continue;
        }
        Value index = row.get(orderKey);
        if (index.isNone())
            index = row.get(orderIndexHeader);
        // The index may come as a number or as text, but text has to be digits only: "120" passes,
        // while "-5", "12a" and an empty string are skipped. An index of 0 is refused as well,
        // because 0 stands for knowing no message yet.
        bool numeric = index.isInteger() || index.isDouble()
            || (index.isString() && !index.asString().empty() && index.asString().find_first_not_of("0123456789") == std::string::npos);
        if (!numeric || index.integerValue() <= 0) {
            qx::Log::warning("QXCommentThread: a comment report row without a valid OrderIndex was skipped: " + index.description());
            continue;
        }
        if (!instanceKey.empty()) {
            Value instance = row.get(instanceKey);
            // The query already asks for this thread alone; this checks the answer too. A row that
            // does not carry the value is accepted, and storing it fills in the thread's own id
            // below.
            if (!instance.isNone() && instance.stringValue() != m_objInstanceId.stringValue()) {
                qx::Log::warning("QXCommentThread: a comment report row of another thread was skipped");
                continue;
            }
        }
        int64_t order = index.integerValue();
        // Two different repeats are dropped here: a record already in the thread, and one that
        // appeared on an earlier page of this poll.
        if (m_knownOrderIndexes.count(order) || !seen.insert(order).second)
            continue;
        fresh.emplace_back(order, row);
    }
    std::sort(fresh.begin(), fresh.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Without a store no message can be created. Nothing is added and m_lastMessageIndex stays as
    // it was, so the same records are asked for again by the next poll.
    if (fresh.empty() || !m_context)
        return 0;

    std::string userId = currentUserText(&QXUserModel::userId);
    std::string positionId = currentUserText(&QXUserModel::positionId);
    auto& columns = processor->reportColumns();
    size_t added = 0;
    for (auto& [order, row] : fresh) {
        auto message = QXCommentMessage::initWithData(row, columns, *m_context, userId, positionId);
        if (!message)
            continue;
        // The stored index is the one the row was admitted by, whatever the column gave.
        message->setValue("orderIndex", Value(order));
        // The cache is read back by these three values. A report that leaves one of them out would
        // give a message that getLocalChatMessage() does not find the next time the thread is
        // opened, so the gaps are filled from the thread itself.
        if (message->text("objType").empty())
            message->setValue("objType", Value(threadObjectType));
        if (message->text("objTplId").empty())
            message->setValue("objTplId", m_objTplId);
        if (message->text("objInstanceId").empty())
            message->setValue("objInstanceId", m_objInstanceId);
        addStoredMessage(message);
        ++added;
    }
    return added;
}

// Brings the sending rows into line with what a successful poll stored and tells whether the shown
// list changed. Sent rows leave both lists, unknown ones leave if their copy is there, and failed
// ones stay where they are so that they can be sent again.
bool QXCommentThread::reconcileSendList()
{
    bool changed = false;
    std::vector<std::shared_ptr<QXSendingConmmentMessage>> stillSending;
    for (auto it = m_sendList.begin(); it != m_sendList.end();) {
        auto message = *it;
        if (message->status() == QXSendingConmmentMessage::Status::Sent) {
            std::erase(m_dataSourceArray, std::static_pointer_cast<CommentChatMessage>(message));
            it = m_sendList.erase(it);
            changed = true;
            continue;
        }
        if (message->status() == QXSendingConmmentMessage::Status::Unknown) {
            if (hasStoredCopy(*message)) {
                std::erase(m_dataSourceArray, std::static_pointer_cast<CommentChatMessage>(message));
                it = m_sendList.erase(it);
                changed = true;
                continue;
            }
            // This poll began after the answer was lost and brought no copy: it was not stored.
            if (m_pollsBegun > message->unknownSincePoll()) {
                message->setStatus(QXSendingConmmentMessage::Status::Failed);
                changed = true;
            }
        }
        if (message->status() == QXSendingConmmentMessage::Status::Sending)
            stillSending.push_back(message);
        ++it;
    }
    // Messages still sending stay behind everything that arrived.
    for (auto& message : stillSending) {
        auto shown = std::find(m_dataSourceArray.begin(), m_dataSourceArray.end(), std::static_pointer_cast<CommentChatMessage>(message));
        if (shown == m_dataSourceArray.end())
            continue;
        // With a single message, being last already means that nothing moves. With several, the
        // change is reported without comparing the orders, at the price of a redraw that may show
        // the same list.
        if (shown + 1 != m_dataSourceArray.end() || stillSending.size() > 1)
            changed = true;
        m_dataSourceArray.erase(shown);
        m_dataSourceArray.push_back(message);
    }
    return changed;
}

// Tells the server about this object's comments after each finished poll, successful or not. No
// answer is awaited, so a failure here has no effect on the thread.
void QXCommentThread::updateCommentStatus()
{
    Value params = Value::dictionary({ { "action", "updateCommentStatus" }, { "objTplId", m_objTplId }, { "objInstanceId", m_objInstanceId } });
    QXInternetConnecter::sendWithoutAwaitingAnswer(QXInternetConnecter::sessionDataEndpoint(), params);
}

// MARK: - Closing

bool QXCommentThread::hasUnsentMessages() const
{
    return std::any_of(m_sendList.begin(), m_sendList.end(),
        [](const auto& message) { return message->status() != QXSendingConmmentMessage::Status::Sent; });
}

// Stops the steps before saving, so that no new poll is begun by the timer afterwards. A failed
// save is logged and the closing goes on; the notification is posted in either case.
void QXCommentThread::close()
{
    stop();
    if (m_context && m_context->hasChanges()) {
        std::string error;
        if (!m_context->save(&error))
            qx::Log::error("QXCommentThread: saving the message cache failed: " + error);
    }
    qx::NotificationCenter::defaultCenter().post(QXCommentNotifications::haveReadCommentMessage);
}

// MARK: - Composing

std::shared_ptr<QXSendingConmmentMessage> QXCommentThread::sendTextMessage(const std::string& text, std::string* error)
{
    if (isBlankText(text)) {
        if (error)
            *error = "不能发送空白消息";
        return nullptr;
    }
    clearOldMessage();
    m_commentBaseMessage.set("MessageType", Value(static_cast<int64_t>(MessageType::Text)));
    m_commentBaseMessage.set("MessageContent", Value(text));
    // The time is taken from the stepped server clock and not from the device. It is also one of
    // the values by which hasStoredCopy() recognises the message again, so it must reach the
    // server unchanged.
    m_commentBaseMessage.set("SendingTime", Value(m_serverTime.format(sendingTimeFormat)));
    if (!m_beAtedActors.empty())
        m_commentBaseMessage.set("BeAtedActors", Value(m_beAtedActors));
    auto message = QXSendingConmmentMessage::messageWithDicData(m_commentBaseMessage);
    appendSending(message);
    sendCommentNewMessage(message);
    // Mentions belong to one text: left in place, they would go out with the next one as well.
    m_beAtedActors.clear();
    return message;
}

bool QXCommentThread::isBlankText(const std::string& text)
{
    static const qx::Regex whiteSpace("\\s");
    return whiteSpace.replaceAll(text, "").empty();
}

std::shared_ptr<QXSendingConmmentMessage> QXCommentThread::sendImageMessage(const std::string& pictureBytes, std::string* error)
{
    std::string reason;
    auto kept = CommentPictures::keptForSending(pictureBytes, &reason);
    if (!kept) {
        if (error)
            *error = "所选文件不是图片" + (reason.empty() ? std::string() : "：" + reason);
        return nullptr;
    }
    clearOldMessage();
    // One id names the local files, becomes the message's FileId and forms the name of the
    // uploaded file, which ties the three together.
    std::string fileId = qx::UUID::createString();
    auto path = CommentMessageFiles::sendingImagePath(fileId);
    auto thumbnailPath = CommentMessageFiles::sendingThumbnailPath(fileId);
    if (!path || !thumbnailPath) {
        if (error)
            *error = "没有可用的附件目录";
        return nullptr;
    }
    m_commentBaseMessage.set("FileId", Value(fileId));
    m_commentBaseMessage.set("SendingTime", Value(m_serverTime.format(sendingTimeFormat)));
    // The device keeps the whole picture and a thumbnail of 300 pixels' width.
    if (!qx::FileSystem::writeAtomically(*path, kept->whole) || !qx::FileSystem::writeAtomically(*thumbnailPath, kept->thumbnail)) {
        if (error)
            *error = "图片无法保存";
        return nullptr;
    }
    m_commentBaseMessage.set("MessageType", Value(static_cast<int64_t>(MessageType::Image)));
    auto message = QXSendingConmmentMessage::messageWithDicData(m_commentBaseMessage);
    sendFileForSendingMessage(message);
    return message;
}

// For a finished WAV whose length has to be measured from the file itself. Anything under a whole
// second is refused: 15999 bytes of sound count as 0 seconds.
std::shared_ptr<QXSendingConmmentMessage> QXCommentThread::sendVoiceMessage(const std::string& wavBytes, std::string* error)
{
    auto seconds = voiceSeconds(wavBytes, error);
    if (!seconds)
        return nullptr;
    if (*seconds < 1) {
        if (error)
            *error = "说话时间太短";
        return nullptr;
    }
    return sendRecordedVoice(wavBytes, *seconds, error);
}

// Called when recording begins, so the message carries the time at which the speaker started
// rather than the time of sending.
std::string QXCommentThread::beginVoiceMessage()
{
    clearOldMessage();
    std::string fileId = qx::UUID::createString();
    std::string sendingTime = m_serverTime.format(sendingTimeFormat);
    m_commentBaseMessage.set("FileId", Value(fileId));
    m_commentBaseMessage.set("SendingTime", Value(sendingTime));
    // Kept apart as well: a text or picture sent while the finger is down empties the base message.
    m_voiceStamp = std::make_pair(fileId, sendingTime);
    return fileId;
}

// The duration stored is the caller's; the file is parsed only to make sure that its format can be
// converted. Unlike sendVoiceMessage(), this does not refuse a short recording.
std::shared_ptr<QXSendingConmmentMessage> QXCommentThread::sendRecordedVoice(const std::string& wavBytes, int64_t recordDuration, std::string* error)
{
    if (!voiceSeconds(wavBytes, error))
        return nullptr;
    auto seconds = std::optional<int64_t>(recordDuration);
    if (!m_voiceStamp)
        beginVoiceMessage();
    // The stamp is taken and emptied in one step, so that the next recording cannot reuse this
    // FileId and overwrite its file. A caller that did not announce the recording gets a stamp
    // made on the spot, with the current time.
    auto [fileId, sendingTime] = *std::exchange(m_voiceStamp, std::nullopt);
    clearOldMessage();
    auto path = CommentMessageFiles::sendingVoicePath(fileId);
    if (!path || !qx::FileSystem::writeAtomically(*path, wavBytes)) {
        if (error)
            *error = "语音无法保存";
        return nullptr;
    }
    m_commentBaseMessage.set("FileId", Value(fileId));
    m_commentBaseMessage.set("SendingTime", Value(sendingTime));
    m_commentBaseMessage.set("MessageType", Value(static_cast<int64_t>(MessageType::Voice)));
    m_commentBaseMessage.set("RecordDuration", Value(*seconds));
    auto message = QXSendingConmmentMessage::messageWithDicData(m_commentBaseMessage);
    sendFileForSendingMessage(message);
    return message;
}

// MARK: - Sending

void QXCommentThread::appendSending(const std::shared_ptr<QXSendingConmmentMessage>& message)
{
    m_sendList.push_back(message);
    m_dataSourceArray.push_back(message);
    listChanged(true);
}

// Entry for files and for everything sent again. Uploads that are already done are not repeated: a
// picture that arrived but whose save failed goes directly to the save. A resent text takes this
// path too, so it has to report both uploads as done, or an upload ticket would be asked for it.
void QXCommentThread::sendFileForSendingMessage(const std::shared_ptr<QXSendingConmmentMessage>& message)
{
    appendSending(message);
    if (message->attachmentUploadDone() && message->videoThumbnailUploadDone()) {
        sendCommentNewMessage(message);
        return;
    }
    if (!message->attachmentUploadDone())
        getFileUploadRequest("MessageAttachment", message);
    if (message->messageType() == MessageType::Video && !message->videoThumbnailUploadDone())
        getFileUploadRequest("VideoThumbnail", message);
}

// Accepts failed messages only. One still sending, or one whose fate is unknown, is left alone,
// since a second save could store it twice. The message leaves both lists first because
// sendFileForSendingMessage() appends it again, which moves it to the end; its sending time and
// FileId stay the same.
void QXCommentThread::resendMessage(const std::shared_ptr<QXSendingConmmentMessage>& message)
{
    if (!message || message->status() != QXSendingConmmentMessage::Status::Failed)
        return;
    message->setStatus(QXSendingConmmentMessage::Status::Sending);
    message->setFailureReason({});
    message->setFailureOutcome(std::nullopt);
    std::erase(m_dataSourceArray, std::static_pointer_cast<CommentChatMessage>(message));
    std::erase(m_sendList, message);
    sendFileForSendingMessage(message);
}

// Common end of every refused or broken send. The row stays in the thread for resending. The
// outcome is passed on when a request gave one, and is absent when the failure arose on the
// device.
void QXCommentThread::markFailed(const std::shared_ptr<QXSendingConmmentMessage>& message, const std::string& reason, std::optional<QXOutcome> outcome)
{
    if (!reason.empty())
        qx::Log::warning("QXCommentThread: a message could not be sent: " + reason);
    message->setStatus(QXSendingConmmentMessage::Status::Failed);
    message->setFailureReason(reason);
    message->setFailureOutcome(std::move(outcome));
    listChanged(false);
    if (m_sendingFinishedBlock)
        m_sendingFinishedBlock(message);
}

void QXCommentThread::markUnknown(const std::shared_ptr<QXSendingConmmentMessage>& message, std::shared_ptr<QXServerAlertHold> alerts)
{
    qx::Log::warning("QXCommentThread: the answer to a sent message was lost; the thread is read back to find it");
    message->setStatus(QXSendingConmmentMessage::Status::Unknown);
    message->setFailureReason(QXInternetConnecter::unknownOutcomeTitle);
    // Until the thread is read back, no poll finds the message not stored.
    message->setUnknownSincePoll(std::numeric_limits<uint64_t>::max());
    m_lostSends.push_back({ message, std::move(alerts), 0 });
    listChanged(false);
    // On the next turn: the sender cancels every running request after this block.
    qx::RunLoop::main().post(qx::weakLambda(this, [message](QXCommentThread& self) { self.readBack(message); }));
}

// Chooses the poll whose answer decides about the message. With poll 7 running, number 8 is
// chosen; with none running, poll() begins it at once. The entry may be gone by the time this turn
// comes, as a poll that ended in between can have settled it.
void QXCommentThread::readBack(const std::shared_ptr<QXSendingConmmentMessage>& message)
{
    auto lost = std::find_if(m_lostSends.begin(), m_lostSends.end(), [&](const LostSend& entry) { return entry.message == message; });
    if (lost == m_lostSends.end())
        return;
    // A poll already running may have begun before the message was stored: the one after it reads
    // it back.
    bool running = m_pollRunning;
    uint64_t readBackPoll = m_pollsBegun + 1;
    if (!running)
        poll();
    // A poll that begins raises m_pollsBegun to exactly this number. If it did not rise, no report
    // can be read, and waiting would hold back the sender's alert for good.
    if (!running && m_pollsBegun != readBackPoll) {
        // The thread cannot be read back (no report is configured): unknown, as the sender said.
        auto alerts = std::move(lost->alerts);
        m_lostSends.erase(lost);
        message->setUnknownSincePoll(m_pollsBegun);
        alerts->release();
        if (m_sendingFinishedBlock)
            m_sendingFinishedBlock(message);
        return;
    }
    lost->readBackPoll = readBackPoll;
    // Only a poll after the read-back finds the message not stored: the server may still be storing
    // it while it is read back.
    message->setUnknownSincePoll(readBackPoll);
}

// Runs at the end of each poll and decides about the lost messages. The list is taken out first
// and only the undecided are put back; the finished block is called last, when m_lostSends is
// complete again, because it may lead to further sends.
void QXCommentThread::settleLostSends(bool read)
{
    std::vector<LostSend> waiting;
    std::vector<std::shared_ptr<QXSendingConmmentMessage>> told;
    bool pollAgain = false;
    for (auto& lost : std::exchange(m_lostSends, {})) {
        // A failed poll is not searched for copies. Any successful one is, even if it began before
        // the chosen poll, since a copy that is found settles the matter at once.
        if (read && hasStoredCopy(*lost.message)) {
            // The thread shows the stored copy: the message was sent, and the sender's "提交结果未知"
            // is no longer true. Whatever else it said is shown.
            auto alerts = lost.alerts->takeAlerts();
            lost.alerts->release();
            for (auto& alert : alerts) {
                if (alert.title != QXInternetConnecter::unknownOutcomeTitle)
                    QXServerNotices::alertWithTitle(alert.title, alert.details);
            }
            lost.message->setStatus(QXSendingConmmentMessage::Status::Sent);
            lost.message->setFailureReason({});
            told.push_back(lost.message);
            continue;
        }
        // Continuing with poll 8 chosen: when poll 7 ends without a copy, 7 < 8 keeps the message
        // waiting and asks for another poll. When 8 ends, the message is settled either way. A 0
        // means that readBack() has not run yet and will start the poll itself, so none is asked
        // for here.
        if (lost.readBackPoll == 0 || m_pollsBegun < lost.readBackPoll) {
            // The poll that ended began before the message was stored; the read-back is still to come.
            pollAgain = pollAgain || lost.readBackPoll != 0;
            waiting.push_back(std::move(lost));
            continue;
        }
        // Read back without its copy, or the read-back failed: what became of it is unknown, as the
        // sender said.
        lost.alerts->release();
        told.push_back(lost.message);
    }
    m_lostSends = std::move(waiting);
    // On the next turn: the poll that ended is still finishing.
    if (pollAgain)
        qx::RunLoop::main().post(qx::weakLambda(this, [](QXCommentThread& self) { self.poll(); }));
    for (auto& message : told) {
        if (m_sendingFinishedBlock)
            m_sendingFinishedBlock(message);
    }
}

// The lost answer would have carried the record's id, so the copy is recognised by its content:
// same user, sending time and type, and then the text or the FileId. Rows that are still sending
// are left out, otherwise the message would match itself.
bool QXCommentThread::hasStoredCopy(const QXSendingConmmentMessage& sent) const
{
    return std::any_of(m_dataSourceArray.begin(), m_dataSourceArray.end(), [&](const std::shared_ptr<CommentChatMessage>& shown) {
        return shown && !shown->isSending() && shown->userId() == sent.userId() && shown->sendingTime() == sent.sendingTime()
            && shown->messageType() == sent.messageType()
            && (sent.messageType() == MessageType::Text ? shown->messageContent() == sent.messageContent() : shown->fileId() == sent.fileId());
    });
}

// First of the three steps of sending a file: ticket, upload, save. A failure in any of them ends
// in markFailed(), and the step after it is not begun.
void QXCommentThread::getFileUploadRequest(const char* fieldCaption, const std::shared_ptr<QXSendingConmmentMessage>& message)
{
    auto fieldModel = field(fieldCaption);
    if (!fieldModel) {
        markFailed(message, std::string("the storage form has no field ") + fieldCaption);
        return;
    }
    // The record does not exist yet when its file is uploaded, so the folder is named after the
    // message's provisional id. sendCommentNewMessage() later writes the same id into the
    // attachment field, which joins the record to the file.
    std::string prefix = "form/" + currentUserText(&QXUserModel::tenantId) + "/" + m_formDataProcessor->formTplId().stringValue() + "/"
        + message->provisionalInstanceId() + "/" + fieldModel->fieldName().stringValue() + "/";
    Value params = Value::dictionary({ { "action", "getFileUploadRequest" }, { "count", Value(int64_t(1)) }, { "key", Value(prefix + fileNamePlaceholder) } });
    // Copied, as the request outlives this call and the pointer need not.
    std::string caption = fieldCaption;
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakLambda(this, [message, caption, prefix](QXCommentThread& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!outcome.success()) {
                // A refusal carries the server's own words, which are shown to the user and kept
                // as the reason. Other failures get a fixed reason and no alert from here.
                if (!outcome.wasRefused()) {
                    self.markFailed(message, "the upload ticket could not be had", outcome);
                    return;
                }
                std::string text = outcome.message().stringValue();
                if (!text.empty())
                    QXServerNotices::alertWithTitle(text);
                self.markFailed(message, text, outcome);
                return;
            }
            std::string error;
            auto ticket = UploadTicket::fromValue(answer.envelope->data(), &error);
            if (ticket && ticket->road() == UploadTicket::Road::ObjectStorage) {
                // The storage service files the upload under the ticket's key; a key outside the
                // record's folder, or one that climbs out of it, is not ours to post to.
                std::string key;
                for (auto& [name, value] : ticket->aliParams()) {
                    if (name == "key")
                        key = value;
                }
                // With the prefix "form/t/f/p/a/", the key "form/t/f/p/a/x.amr" leaves "x.amr" and
                // is accepted. "form/t/f/p/a/b/x.amr" leaves a slash and is refused, as is a key
                // that stops at the folder or starts elsewhere, since both leave nothing.
                std::string rest = key.rfind(prefix, 0) == 0 ? key.substr(prefix.size()) : std::string();
                if (rest.empty() || rest.find("..") != std::string::npos || rest.find('/') != std::string::npos) {
                    ticket.reset();
                    error = "上传凭证的存储路径无效：" + key;
                }
            }
            if (!ticket) {
                QXServerNotices::alertWithTitle(error.empty() ? std::string("上传凭证无效") : error);
                self.markFailed(message, error);
                return;
            }
            self.uploadFile(*ticket, caption.c_str(), message);
        }));
}

std::optional<std::string> QXCommentThread::uploadedImageBytes(const std::string& localJpeg)
{
    return CommentPictures::uploaded(localJpeg, largestImageSentAsIs);
}

// Second step of sending a file: reads the message's file from disk, brings it into the form to be
// uploaded and posts it with the ticket's fields. Reading it again here is what lets a resend work
// without the caller handing over the bytes once more.
void QXCommentThread::uploadFile(const UploadTicket& ticket, const char* fieldCaption, const std::shared_ptr<QXSendingConmmentMessage>& message)
{
    auto fieldModel = field(fieldCaption);
    std::string fileId = message->fileId();
    std::string fileName;
    std::optional<std::string> bytes;
    if (message->messageType() == MessageType::Image) {
        fileName = fileId + ".JPG";
        auto path = CommentMessageFiles::sendingImagePath(fileId);
        auto local = path ? qx::FileSystem::read(*path) : std::nullopt;
        bytes = local ? uploadedImageBytes(*local) : std::nullopt;
    } else if (message->messageType() == MessageType::Voice) {
        fileName = fileId + ".amr";
        auto path = CommentMessageFiles::sendingVoicePath(fileId);
        auto wav = path ? qx::FileSystem::read(*path) : std::nullopt;
        std::string error;
        // The device keeps the WAV; the AMR exists only in memory for the upload. A missing file
        // and a failed conversion both leave bytes empty and end in the same failure below.
        auto amr = wav ? AmrWavConverter::wavToAmr(bytesOf(*wav), &error) : std::nullopt;
        if (amr)
            bytes = std::string(amr->begin(), amr->end());
    }
    if (!bytes) {
        markFailed(message, "the message's file cannot be read");
        return;
    }

    bool storage = ticket.road() == UploadTicket::Road::ObjectStorage;
    Value fields = ticket.postFields(m_formDataProcessor->formTplId(), fieldModel->fieldName(), Value(message->provisionalInstanceId()));
    QXInternetConnecter::DataParams data { { fileName, std::move(*bytes) } };
    // Has to be copied before the request: the pointer passed in leads into the string of the
    // ticket callback, which may be gone when the upload ends.
    std::string caption = fieldCaption;
    QXInternetConnecter::uploadFileWithBaseUrl(
        ticket.postAddress(), fields, data, {}, {},
        qx::weakLambda(this, [message, caption, storage](QXCommentThread& self, const QXInternetConnecter::Request& request, const QXOutcome& outcome) {
            if (!outcome.success()) {
                self.markFailed(message, "the upload failed", outcome);
                return;
            }
            // The storage service and the server's handler both refuse with a status outside 2xx;
            // the handler also answers a refusal in its envelope. Either way the file did not arrive.
            int status = request->responseStatusCode();
            bool accepted = status >= 200 && status < 300;
            if (accepted && !storage) {
                Value answer = Value::fromJSON(request->responseData());
                Value envelope = answer.get("dto");
                accepted = envelope.get("success").boolValue() || answer.get("success").boolValue();
            }
            if (!accepted) {
                self.markFailed(message, "the upload was refused (HTTP " + std::to_string(status) + ")");
                return;
            }
            if (caption == "MessageAttachment") {
                message->setAttachmentUploadDone(true);
                // The thumbnail served the row while the upload ran; the whole picture stays on
                // the device and is moved by markSent().
                if (auto thumbnail = CommentMessageFiles::sendingThumbnailPath(message->fileId()); thumbnail && qx::FileSystem::exists(*thumbnail))
                    qx::FileSystem::remove(*thumbnail);
            } else
                message->setVideoThumbnailUploadDone(true);
            // The flags are set before this test, so whichever upload ends last starts the save. A
            // message without a video has to report its video thumbnail as done from the
            // beginning, or it would stop here.
            if (message->attachmentUploadDone() && message->videoThumbnailUploadDone())
                self.sendCommentNewMessage(message);
        }));
}

// Last step for every kind of message: writes it into the shared storage form and submits it. The
// form is reused, so what the previous message left in it is emptied before this one's values go
// in.
void QXCommentThread::sendCommentNewMessage(const std::shared_ptr<QXSendingConmmentMessage>& message)
{
    // Each message is a record of its own; one whose answer was lost is found by the thread's
    // polls, never by the next message's save.
    m_formDataProcessor->beginNewRecord();
    for (const char* caption : { "FileId", "MessageContent", "BeAtedActors", "RecordDuration" }) {
        if (auto model = field(caption))
            model->setValue(Value::null());
    }
    // Clears the claim on files that an earlier message may have set; a text would otherwise be
    // submitted with the attachment fields still marked as modified.
    for (const char* caption : { "MessageAttachment", "VideoThumbnail" }) {
        if (auto model = field(caption))
            model->setIsModify(false);
    }
    auto set = [&](const char* caption, const Value& value) {
        if (auto model = field(caption))
            model->setValue(value);
    };
    MessageType type = message->messageType();
    set("MessageType", Value(static_cast<int64_t>(type)));
    set("SendingTime", Value(message->sendingTime()));
    if (type == MessageType::Text) {
        set("MessageContent", Value(message->messageContent()));
        set("BeAtedActors", Value(message->beAtedActors()));
    } else {
        set("FileId", Value(message->fileId()));
        // Points the file field at the folder of the provisional id and marks it as modified for
        // this save.
        auto claim = [&](const char* caption) {
            if (auto model = field(caption)) {
                model->setFormInstanceId(Value(message->provisionalInstanceId()));
                model->setIsModify(true);
            }
        };
        claim("MessageAttachment");
        if (type == MessageType::Voice)
            set("RecordDuration", Value(message->recordDuration()));
        if (type == MessageType::Video)
            claim("VideoThumbnail");
    }
    // Should the answer be lost, the thread reads itself back first: a message it shows stored is
    // told as sent, and the sender's "提交结果未知" is held until then.
    auto alerts = std::make_shared<QXServerAlertHold>();
    m_formDataProcessor->saveFormDataWithStatus(QXSaveMode::Submit, false, qx::weakLambda(this, [message, alerts](QXCommentThread& self, const QXOutcome& outcome, const Value& extra) {
        // Sent, and its answer lost (the connection broke, or the request was given up once sent):
        // the server may have stored it, and sending it again could store it twice. An answer
        // that came, even one that cannot be read, is the server's failure.
        if (outcome.answerWasLost()) {
            self.markUnknown(message, alerts);
            return;
        }
        alerts->release();
        // A save that misses a required field is stopped by the processor after its own alert: such
        // a message is failed at once rather than left sending for ever.
        if (outcome.isStoppedByCheck()) {
            self.markFailed(message, "the storage form refused the save");
            return;
        }
        if (!outcome.success()) {
            self.markFailed(message, outcome.message().stringValue(), outcome);
            return;
        }
        self.markSent(message, extra.stringValue());
    }));
}

// Records the success and files the local copy under the new record's id, so that it can be found
// by template, record and FileId. The row itself stays until a successful poll lets
// reconcileSendList() remove it.
void QXCommentThread::markSent(const std::shared_ptr<QXSendingConmmentMessage>& message, const std::string& recordId)
{
    message->setStatus(QXSendingConmmentMessage::Status::Sent);
    std::string formTplId = m_formDataProcessor->formTplId().stringValue();
    std::optional<std::string> from;
    std::optional<std::string> to;
    if (message->messageType() == MessageType::Image) {
        from = CommentMessageFiles::sendingImagePath(message->fileId());
        to = CommentMessageFiles::storedImagePath(formTplId, recordId, message->fileId());
    } else if (message->messageType() == MessageType::Voice) {
        from = CommentMessageFiles::sendingVoicePath(message->fileId());
        to = CommentMessageFiles::storedVoicePath(formTplId, recordId, message->fileId());
    }
    // A failed move costs only the local copy's new place; the message still counts as sent, as
    // the server has it already.
    if (from && to && qx::FileSystem::exists(*from)) {
        std::string error;
        if (!qx::FileSystem::move(*from, *to, &error))
            qx::Log::warning("QXCommentThread: a sent message's file stays where it was: " + error);
    }
    if (m_sendingFinishedBlock)
        m_sendingFinishedBlock(message);
}
