// The shared part of the application's own pages: how a page talks to the screen that shows it.
// The screen calls the page's functions by script and reads their answers as text; the page asks
// the screen for something by navigating to a "command://" address, which the web view hands to the
// screen and cancels.
(function (global) {
    "use strict";

    var qxPage = {};

    // Asks the screen to run a command; the arguments travel as an encoded query, so no text of the
    // page can change the command's name or split an argument.
    qxPage.command = function (name, args) {
        var query = [];
        var keys = Object.keys(args || {});
        for (var i = 0; i < keys.length; i++)
            query.push(encodeURIComponent(keys[i]) + "=" + encodeURIComponent(String(args[keys[i]])));
        global.location.href = "command://" + encodeURIComponent(name) + (query.length ? "?" + query.join("&") : "");
    };

    // Sets a text into the page as text, never as markup.
    qxPage.setText = function (element, text) {
        element.textContent = text == null ? "" : String(text);
    };

    // Runs a function for the screen and answers its result as JSON text, or an object with the
    // error's message when it throws, so a failing page call is seen by the screen, not swallowed.
    qxPage.answer = function (work) {
        try {
            var result = work();
            return JSON.stringify(result === undefined ? null : result);
        } catch (error) {
            return JSON.stringify({ error: String(error && error.message ? error.message : error) });
        }
    };

    global.qxPage = qxPage;
})(window);
