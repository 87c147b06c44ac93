// What the report grid and chart pages share: reading the texts the screen hands over and sending
// the report commands back.
(function (global) {
    "use strict";

    var reportPage = {};

    // The screen passes every server text inside a single-quoted argument with each apostrophe
    // written as "@#@"; the text is the server's whole answer, the envelope included. Answers the
    // envelope's data, or throws when the text is missing ("(null)") or is not JSON.
    reportPage.readAnswer = function (text) {
        if (text === null || text === undefined || text === "(null)" || text === "")
            throw new Error("no data");
        var answer = JSON.parse(String(text).split("@#@").join("'"));
        if (answer && typeof answer === "object" && answer.dto && typeof answer.dto === "object")
            answer = answer.dto;
        if (answer && typeof answer === "object" && !Array.isArray(answer) && "data" in answer)
            return answer.data;
        return answer;
    };

    // A text argument the screen sends (a field or graph id); "(null)" stands for none.
    reportPage.readArgument = function (text) {
        if (text === null || text === undefined || text === "(null)")
            return "";
        return String(text);
    };

    // Commands go one at a time: each is a navigation to "command://" with the command
    // percent-encoded, started from its own task so that one cannot replace another that is still
    // being decided.
    var queue = [];
    var sending = false;
    function sendNext() {
        if (!queue.length) {
            sending = false;
            return;
        }
        sending = true;
        global.location.href = "command://" + encodeURIComponent(queue.shift());
        global.setTimeout(sendNext, 30);
    }
    reportPage.command = function (command) {
        queue.push(command);
        if (!sending)
            global.setTimeout(sendNext, 0);
    };

    // A number read from a cell or point value; NaN for what is no number.
    reportPage.number = function (value) {
        if (typeof value === "number")
            return value;
        if (value === null || value === undefined)
            return NaN;
        var text = String(value).replace(/[,¥$\s]/g, "");
        return text === "" ? NaN : Number(text);
    };

    global.reportPage = reportPage;
})(window);
