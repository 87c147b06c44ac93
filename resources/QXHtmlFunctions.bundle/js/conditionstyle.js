// The look of a report cell from its column's style: the column's own italic, underline and colour,
// then, when the style's "FontMode" is "condition", every condition whose rule holds for the cell's
// value, in order (the last match decides underline and colour; a match never takes italic away).
// A rule is a text of the formulas' language with the value written as "v"; it is read here by a
// small reader of numbers, quoted texts, comparisons, "&&", "||", "!", arithmetic, parentheses, the
// ternary and the text tests ".contains" and ".unContains". It is never run as a script: a rule the
// reader does not understand simply does not hold.
"use strict";

var conditionStyle = (function () {
    var fullWidth = { "，": ",", "。": ".", "（": "(", "）": ")", "＋": "+", "－": "-", "【": "[", "】": "]",
        "\u201c": "\"", "\u201d": "\"", "\u2018": "'", "\u2019": "'" };

    // The rule as the report template model keeps it.
    function rewrite(rule) {
        var text = String(rule).replace(/'/g, "\"").split("不包含").join(".unContains").split("包含").join(".contains")
            .split("并且").join("&&").split("或者").join("||").split("否则").join("else").replace(/\s/g, "");
        return text.replace(/[，。（）＋－【】\u201c\u201d\u2018\u2019]/g, function (c) { return fullWidth[c]; });
    }

    function tokens(text) {
        var list = [];
        var operators = [".unContains", ".contains", "==", "!=", ">=", "<=", "&&", "||", ">", "<", "!", "+", "-", "*", "/", "%", "(", ")", "?", ":"];
        var i = 0;
        while (i < text.length) {
            var c = text.charAt(i);
            if (c === "\"") {
                var end = text.indexOf("\"", i + 1);
                if (end < 0)
                    throw new Error("unterminated text");
                list.push({ text: text.substring(i + 1, end) });
                i = end + 1;
                continue;
            }
            var number = /^\d+(\.\d+)?/.exec(text.substring(i));
            if (number) {
                list.push({ number: Number(number[0]) });
                i += number[0].length;
                continue;
            }
            var found = null;
            for (var k = 0; k < operators.length && !found; k++) {
                if (text.substr(i, operators[k].length) === operators[k])
                    found = operators[k];
            }
            if (!found)
                throw new Error("unknown character");
            list.push({ op: found });
            i += found.length;
        }
        return list;
    }

    function asNumber(value) {
        if (typeof value === "number")
            return value;
        if (typeof value === "boolean")
            return value ? 1 : 0;
        var number = Number(value);
        return value !== "" && isFinite(number) ? number : NaN;
    }

    function truth(value) {
        if (typeof value === "string")
            return value === "true" || (value !== "" && asNumber(value) !== 0 && value !== "false");
        return !!value;
    }

    function compare(op, a, b) {
        var x = asNumber(a);
        var y = asNumber(b);
        var numeric = !isNaN(x) && !isNaN(y);
        if (!numeric) {
            x = String(a);
            y = String(b);
        }
        switch (op) {
        case "==": return x === y;
        case "!=": return x !== y;
        case ">": return x > y;
        case ">=": return x >= y;
        case "<": return x < y;
        default: return x <= y;
        }
    }

    function evaluate(text) {
        var list = tokens(text);
        var at = 0;
        function peek(op) { return at < list.length && list[at].op === op; }
        function take(op) {
            if (!peek(op))
                throw new Error("expected " + op);
            at++;
        }
        function primary() {
            if (at >= list.length)
                throw new Error("missing operand");
            var token = list[at++];
            if (token.text !== undefined)
                return token.text;
            if (token.number !== undefined)
                return token.number;
            if (token.op === "(") {
                var inner = ternary();
                take(")");
                return inner;
            }
            throw new Error("unexpected " + token.op);
        }
        function postfix() {
            var value = primary();
            while (peek(".contains") || peek(".unContains")) {
                var negate = list[at++].op === ".unContains";
                var part = String(primary());
                var holds = part !== "" && String(value).indexOf(part) >= 0;
                value = negate ? !holds : holds;
            }
            return value;
        }
        function unary() {
            if (peek("!")) {
                at++;
                return !truth(unary());
            }
            if (peek("-")) {
                at++;
                return -asNumber(unary());
            }
            return postfix();
        }
        function product() {
            var value = unary();
            while (peek("*") || peek("/") || peek("%")) {
                var op = list[at++].op;
                var right = asNumber(unary());
                value = op === "*" ? asNumber(value) * right : op === "/" ? asNumber(value) / right : asNumber(value) % right;
            }
            return value;
        }
        function sum() {
            var value = product();
            while (peek("+") || peek("-")) {
                var op = list[at++].op;
                var right = product();
                value = op === "+" ? asNumber(value) + asNumber(right) : asNumber(value) - asNumber(right);
            }
            return value;
        }
        function comparison() {
            var value = sum();
            var ops = ["==", "!=", ">=", "<=", ">", "<"];
            for (var k = 0; k < ops.length; k++) {
                if (peek(ops[k])) {
                    at++;
                    return compare(ops[k], value, sum());
                }
            }
            return value;
        }
        function and() {
            var value = comparison();
            while (peek("&&")) {
                at++;
                var right = comparison();
                value = truth(value) && truth(right);
            }
            return value;
        }
        function or() {
            var value = and();
            while (peek("||")) {
                at++;
                var right = and();
                value = truth(value) || truth(right);
            }
            return value;
        }
        function ternary() {
            var condition = or();
            if (!peek("?"))
                return condition;
            at++;
            var yes = ternary();
            take(":");
            var no = ternary();
            return truth(condition) ? yes : no;
        }
        var result = ternary();
        if (at !== list.length)
            throw new Error("trailing tokens");
        return truth(result);
    }

    function holds(rule, operand) {
        if (!/^\s*v/.test(rule))
            return false;
        try {
            return evaluate(rule.split("v").join(operand));
        } catch (error) {
            return false;
        }
    }

    function italicIn(fontStyle) {
        var text = fontStyle === undefined || fontStyle === null ? "" : String(fontStyle);
        return text.indexOf("italic") >= 0 || text.indexOf("倾斜") >= 0;
    }

    // A colour is used only when it is "#" and six hexadecimal digits.
    function colour(value) {
        return typeof value === "string" && /^#[0-9a-fA-F]{6}$/.test(value) ? value : null;
    }

    return {
        // The column's style read from the template: its own look and its rewritten conditions.
        read: function (style) {
            if (!style || typeof style !== "object")
                return null;
            var conditions = style.ConditionStyle;
            if (typeof conditions === "string") {
                try {
                    conditions = JSON.parse(conditions);
                } catch (error) {
                    conditions = [];
                }
            }
            if (!Array.isArray(conditions))
                conditions = [];
            return {
                byCondition: style.FontMode === "condition",
                italic: italicIn(style.FontStyle),
                underline: !!style.FontUnderline,
                color: colour(style.FontColor),
                conditions: conditions.filter(function (condition) {
                    return condition && typeof condition === "object" && typeof condition.Condition === "string";
                }).map(function (condition) {
                    return { rule: rewrite(condition.Condition), italic: italicIn(condition.FontStyle), underline: !!condition.FontUnderline,
                        color: colour(condition.FontColor) };
                })
            };
        },
        // The look of one value: { italic, underline, color }, or null for a column without a style.
        look: function (style, value, numeric) {
            if (!style)
                return null;
            var look = { italic: style.italic, underline: style.underline, color: style.color };
            if (value === undefined || value === null || value === "" || !style.byCondition)
                return look;
            var operand = numeric ? String(value) : "\"" + String(value) + "\"";
            style.conditions.forEach(function (condition) {
                if (!holds(condition.rule, operand))
                    return;
                look.italic = look.italic || condition.italic;
                look.underline = condition.underline;
                look.color = condition.color;
            });
            return look;
        },
        // The look as the declarations of a style attribute, made only of fixed words and checked colours.
        css: function (look) {
            if (!look)
                return "";
            var parts = [];
            if (look.color)
                parts.push("color: " + look.color);
            if (look.italic)
                parts.push("font-style: italic");
            if (look.underline)
                parts.push("text-decoration: underline");
            return parts.join("; ");
        },
        holds: holds,
        rewrite: rewrite
    };
})();
