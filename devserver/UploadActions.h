#pragma once

#include "devserver/Answer.h"
#include "devserver/LoggedRequest.h"

#include <string>
#include <utility>
#include <vector>

namespace devserver {

struct TenantState;

// The path of the object-storage service that the same loopback server plays.
inline constexpr const char* objectStoragePath = "/oss/upload";

// A post into object storage: its form fields and file parts, checked against the tickets that
// "getFileUploadRequest" handed out. Answers as a storage service does: the status the ticket asked
// for, or an XML error with 400 or 403.
Answer storeObjectUpload(const std::vector<std::pair<std::string, std::string>>& fields, const std::vector<UploadedFile>& files, TenantState&);

} // namespace devserver
