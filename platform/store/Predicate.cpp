/*
 * Builds conditions as trees of shared nodes and reads them in two ways: evaluate() tests an
 * object in memory, sql() renders an expression with its parameters. The factories fill a node and
 * then share it as const, so copying a predicate copies only a pointer. Both readings coerce
 * operands to the attribute's type and follow the same rules for nulls and empty lists, so a
 * change to one kind of node belongs in both. They differ for an unknown attribute: a comparison
 * in memory is false, while sql() gives an error.
 */
#include "platform/store/Predicate.h"

#include "platform/store/ManagedObject.h"
#include "platform/store/SQLiteDatabase.h"
#include "platform/store/ValueOrdering.h"

namespace qx {

// Which fields count depends on kind: key, op and value for Comparison, key and values for In,
// children for And, Or and Not. A fresh node is True and uses none of them.
struct Predicate::Node {
    enum class Kind {
        True,
        Comparison,
        In,
        And,
        Or,
        Not,
    };
    Kind kind { Kind::True };
    std::string key;
    Operator op { Operator::Equal };
    Value value;
    std::vector<Value> values;
    std::vector<Predicate> children;
};

namespace {

const char* sqlOperator(Predicate::Operator op)
{
    switch (op) {
    case Predicate::Operator::Equal:
        // IS compares like = but gives true or false for nulls too: NULL IS NULL is 1, where NULL
        // = NULL would be NULL and match no row.
        return "IS";
    case Predicate::Operator::NotEqual:
        return "IS NOT";
    case Predicate::Operator::Less:
        return "<";
    case Predicate::Operator::LessOrEqual:
        return "<=";
    case Predicate::Operator::Greater:
        return ">";
    case Predicate::Operator::GreaterOrEqual:
        return ">=";
    }
    return "IS";
}

} // namespace

Predicate::Predicate()
    : m_node(std::make_shared<Node>())
{
}

Predicate::Predicate(std::shared_ptr<const Node> node)
    : m_node(std::move(node))
{
}

Predicate Predicate::compare(std::string key, Operator op, Value value)
{
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::Comparison;
    node->key = std::move(key);
    node->op = op;
    node->value = std::move(value);
    return Predicate(std::move(node));
}

Predicate Predicate::in(std::string key, std::vector<Value> values)
{
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::In;
    node->key = std::move(key);
    node->values = std::move(values);
    return Predicate(std::move(node));
}

Predicate Predicate::allOf(std::vector<Predicate> children)
{
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::And;
    node->children = std::move(children);
    return Predicate(std::move(node));
}

Predicate Predicate::anyOf(std::vector<Predicate> children)
{
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::Or;
    node->children = std::move(children);
    return Predicate(std::move(node));
}

Predicate Predicate::negation(Predicate child)
{
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::Not;
    // Exactly one child goes in; evaluate() and sql() take front() without checking.
    node->children.push_back(std::move(child));
    return Predicate(std::move(node));
}

bool Predicate::evaluate(const ManagedObject& object) const
{
    const Node& node = *m_node;
    switch (node.kind) {
    case Node::Kind::True:
        return true;
    case Node::Kind::Comparison: {
        const AttributeDescription* attribute = object.entity().attributeNamed(node.key);
        if (!attribute)
            return false;
        Value stored = object.value(node.key);
        Value operand = ManagedObject::coerce(node.value, attribute->type);
        if (node.op == Operator::Equal || node.op == Operator::NotEqual) {
            // Two nulls are equal and a single null differs from any value, as with IS in SQL: a
            // null attribute against 5 gives false for Equal and true for NotEqual.
            bool equal = stored.isNull() || operand.isNull() ? stored.isNull() && operand.isNull() : compareStoredValues(stored, operand) == 0;
            return node.op == Operator::Equal ? equal : !equal;
        }
        // An ordering with a null on either side is false, so its negation is true; the COALESCE
        // in sql() gives the same result.
        if (stored.isNull() || operand.isNull())
            return false;
        int order = compareStoredValues(stored, operand);
        switch (node.op) {
        case Operator::Less:
            return order < 0;
        case Operator::LessOrEqual:
            return order <= 0;
        case Operator::Greater:
            return order > 0;
        case Operator::GreaterOrEqual:
            return order >= 0;
        default:
            return false;
        }
    }
    case Node::Kind::In: {
        const AttributeDescription* attribute = object.entity().attributeNamed(node.key);
        if (!attribute)
            return false;
        Value stored = object.value(node.key);
        for (const Value& candidate : node.values) {
            Value operand = ManagedObject::coerce(candidate, attribute->type);
            // A null candidate matches a null attribute; a null on one side only moves on to the
            // next candidate, so compareStoredValues gets no nulls.
            if (stored.isNull() || operand.isNull()) {
                if (stored.isNull() && operand.isNull())
                    return true;
                continue;
            }
            if (compareStoredValues(stored, operand) == 0)
                return true;
        }
        return false;
    }
    case Node::Kind::And:
        for (const Predicate& child : node.children) {
            if (!child.evaluate(object))
                return false;
        }
        // Reached without children too: an empty And is true and an empty Or is false, matching
        // the literals 1 and 0 in sql().
        return true;
    case Node::Kind::Or:
        for (const Predicate& child : node.children) {
            if (child.evaluate(object))
                return true;
        }
        return false;
    case Node::Kind::Not:
        return !node.children.front().evaluate(object);
    }
    return false;
}

Predicate::SQL Predicate::sql(const EntityDescription& entity) const
{
    SQL result;
    const Node& node = *m_node;
    // Finds an attribute that SQL can compare, or records the reason in result.error and gives
    // null; the caller then returns result with its text still empty.
    auto column = [&](const std::string& key) -> const AttributeDescription* {
        const AttributeDescription* attribute = entity.attributeNamed(key);
        if (!attribute)
            result.error = "the entity " + entity.name() + " has no attribute \"" + key + "\"";
        else if (attribute->isTransient)
            result.error = "the attribute \"" + key + "\" is not stored";
        else if (attribute->type == AttributeType::Binary)
            result.error = "the binary attribute \"" + key + "\" cannot be compared";
        return result.error.empty() ? attribute : nullptr;
    };
    switch (node.kind) {
    case Node::Kind::True:
        result.text = std::string("1");
        return result;
    case Node::Kind::Comparison: {
        const AttributeDescription* attribute = column(node.key);
        if (!attribute)
            return result;
        std::string name = SQLiteDatabase::quotedIdentifier(node.key);
        // Ordering comparisons with null give null in SQL; they are made false so that NOT of
        // them agrees with the evaluation in memory.
        if (node.op == Operator::Equal || node.op == Operator::NotEqual)
            result.text = "(" + name + " " + sqlOperator(node.op) + " ?)";
        else
            result.text = "COALESCE(" + name + " " + sqlOperator(node.op) + " ?, 0)";
        // Parameters are added in the order of their question marks in the text, because binding
        // goes by position.
        result.parameters.push_back(ManagedObject::coerce(node.value, attribute->type));
        return result;
    }
    case Node::Kind::In: {
        const AttributeDescription* attribute = column(node.key);
        if (!attribute)
            return result;
        if (node.values.empty()) {
            // Without candidates the loop would leave "()", which is not an expression; 0 matches
            // nothing, as evaluate() does for an empty list.
            result.text = std::string("0");
            return result;
        }
        std::string name = SQLiteDatabase::quotedIdentifier(node.key);
        result.text = std::string("(");
        for (size_t index = 0; index < node.values.size(); ++index) {
            result.text.append(index ? " OR " : "").append(name).append(" IS ?");
            result.parameters.push_back(ManagedObject::coerce(node.values[index], attribute->type));
        }
        result.text += ")";
        return result;
    }
    case Node::Kind::And:
    case Node::Kind::Or: {
        if (node.children.empty()) {
            result.text = std::string(node.kind == Node::Kind::And ? "1" : "0");
            return result;
        }
        result.text = std::string("(");
        for (size_t index = 0; index < node.children.size(); ++index) {
            // Each child's text is a literal, a COALESCE call or already in brackets, so the
            // pieces join without changing precedence. For allOf with a equal to 1 and b greater
            // than 2 the text becomes (("a" IS ?) AND COALESCE("b" > ?, 0)), with the parameters 1
            // and 2.
            SQL child = node.children[index].sql(entity);
            // The child's error replaces the half-built result and so travels up to the outermost
            // call.
            if (!child.error.empty())
                return child;
            if (index)
                result.text += node.kind == Node::Kind::And ? " AND " : " OR ";
            result.text += child.text;
            result.parameters.insert(result.parameters.end(), child.parameters.begin(), child.parameters.end());
        }
        result.text += ")";
        return result;
    }
    case Node::Kind::Not: {
        SQL child = node.children.front().sql(entity);
        if (!child.error.empty())
            return child;
        result.text = "(NOT " + child.text + ")";
        result.parameters = std::move(child.parameters);
        return result;
    }
    }
    return result;
}

} // namespace qx
