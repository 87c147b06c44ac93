#pragma once

// Whether a write keeps a record where it is (a save) or sends it on (a submission, which checks
// the required fields first). The request says it as the protocol's `isSubmit` text, turned from
// the mode only where the request is built.
enum class QXSaveMode {
    Save,
    Submit,
};

// The `isSubmit` text of a request: "true" for a submission, "false" for a save.
inline const char* isSubmitText(QXSaveMode mode)
{
    return mode == QXSaveMode::Submit ? "true" : "false";
}
