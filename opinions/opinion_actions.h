#pragma once
// What the user (or the shell performing an effect) can do on the
// open-feedback screen: the actions of OpinionModel, as plain values, each
// declared as a message (output/message_fields.h).
#include <string>
#include <variant>

#include "output/message_fields.h"
#include "screen/file_load.h"

namespace corvana {

// Which results the list shows, in the order of the tabs.
CORVANA_ENUM(OpinionFilter, all, rewrite, blank, review)

// The user picked a file; the shell sends this before it reads the file.
struct StartOpinionImport {
    bool operator==(const StartOpinionImport&) const = default;
};
CORVANA_MESSAGE(StartOpinionImport)

// The picked file has been read (screen/file_load.h).
struct FinishOpinionImport : FileLoad {
    bool operator==(const FinishOpinionImport&) const = default;
};
CORVANA_MESSAGE(FinishOpinionImport, fileName, buffer, readFailed)

struct SetAccessCode {
    std::string code;  // as typed, never trimmed
    bool operator==(const SetAccessCode&) const = default;
};
CORVANA_MESSAGE(SetAccessCode, code)

// The process button: a new run over the records with the current code.
struct StartRewriteRun {
    bool operator==(const StartRewriteRun&) const = default;
};
CORVANA_MESSAGE(StartRewriteRun)

// The outcome of a SendRewriteRequest: an answer with its status and body...
struct RewriteAnswered {
    long long requestId = 0;
    int status = 0;
    std::string body;
    bool operator==(const RewriteAnswered&) const = default;
};
CORVANA_MESSAGE(RewriteAnswered, requestId, status, body)

// ...or none: no connection, the connection dropped (`description` is the
// transport's own words, in the browser's language: the screen shows its own
// fixed text instead), or no answer within the request's time limit.
struct RewriteUnanswered {
    long long requestId = 0;
    std::string description;
    bool timedOut = false;
    bool operator==(const RewriteUnanswered&) const = default;
};
CORVANA_MESSAGE(RewriteUnanswered, requestId, description, timedOut)

struct SetOpinionFilter {
    OpinionFilter filter = OpinionFilter::all;
    bool operator==(const SetOpinionFilter&) const = default;
};
CORVANA_MESSAGE(SetOpinionFilter, filter)

// The card's text field, exactly as typed.
struct EditOpinionText {
    std::string id;
    std::string text;
    bool operator==(const EditOpinionText&) const = default;
};
CORVANA_MESSAGE(EditOpinionText, id, text)

// The card's " 写入CSV" tick box.
struct SetOpinionSelected {
    std::string id;
    bool selected = false;
    bool operator==(const SetOpinionSelected&) const = default;
};
CORVANA_MESSAGE(SetOpinionSelected, id, selected)

// "排除并留空".
struct ExcludeOpinion {
    std::string id;
    bool operator==(const ExcludeOpinion&) const = default;
};
CORVANA_MESSAGE(ExcludeOpinion, id)

// "标记待复核".
struct MarkOpinionForReview {
    std::string id;
    bool operator==(const MarkOpinionForReview&) const = default;
};
CORVANA_MESSAGE(MarkOpinionForReview, id)

struct DownloadOpinionCsv {
    bool operator==(const DownloadOpinionCsv&) const = default;
};
CORVANA_MESSAGE(DownloadOpinionCsv)

using OpinionAction =
    std::variant<StartOpinionImport, FinishOpinionImport, SetAccessCode, StartRewriteRun, RewriteAnswered,
                 RewriteUnanswered, SetOpinionFilter, EditOpinionText, SetOpinionSelected, ExcludeOpinion,
                 MarkOpinionForReview, DownloadOpinionCsv>;
CORVANA_MESSAGE_UNION(OpinionAction)

}  // namespace corvana
