#pragma once

#include "platform/base/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace qx {

class ManagedObject;

// A condition on an object's attributes: comparisons of an attribute with a value, membership in a
// list, and their combinations with and, or and not. Build them with the factory functions and
// the operators:
//
//     Predicate::equal("objType", "流程") && Predicate::greater("orderIndex", 10)
//
// The compared value is converted to the attribute's type first, as a stored value is. A cleared
// (null) attribute equals only null and takes part in no ordering comparison, so it never matches
// less, greater or IN, while NOT of such a comparison matches.
class Predicate {
public:
    enum class Operator {
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
    };

    // The predicate that every object matches.
    Predicate();

    static Predicate compare(std::string key, Operator, Value);
    static Predicate equal(std::string key, Value value) { return compare(std::move(key), Operator::Equal, std::move(value)); }
    static Predicate notEqual(std::string key, Value value) { return compare(std::move(key), Operator::NotEqual, std::move(value)); }
    static Predicate less(std::string key, Value value) { return compare(std::move(key), Operator::Less, std::move(value)); }
    static Predicate lessOrEqual(std::string key, Value value) { return compare(std::move(key), Operator::LessOrEqual, std::move(value)); }
    static Predicate greater(std::string key, Value value) { return compare(std::move(key), Operator::Greater, std::move(value)); }
    static Predicate greaterOrEqual(std::string key, Value value) { return compare(std::move(key), Operator::GreaterOrEqual, std::move(value)); }
    static Predicate in(std::string key, std::vector<Value>);
    static Predicate allOf(std::vector<Predicate>);
    static Predicate anyOf(std::vector<Predicate>);
    static Predicate negation(Predicate);

    friend Predicate operator&&(Predicate a, Predicate b) { return allOf({ std::move(a), std::move(b) }); }
    friend Predicate operator||(Predicate a, Predicate b) { return anyOf({ std::move(a), std::move(b) }); }
    friend Predicate operator!(Predicate a) { return negation(std::move(a)); }

    bool evaluate(const ManagedObject&) const;

    // The condition as an SQL expression over the entity's columns, with its parameters; false
    // when it names an attribute that the entity lacks or that is not stored.
    struct SQL {
        std::string text;
        std::vector<Value> parameters;
        std::string error;
    };
    SQL sql(const class EntityDescription&) const;

    struct Node;

private:
    explicit Predicate(std::shared_ptr<const Node>);

    std::shared_ptr<const Node> m_node;
};

} // namespace qx
