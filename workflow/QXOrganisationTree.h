#pragma once

#include "net/QXOutcome.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QXPositionModel;
class QXRoleModel;

// The organisation of the tenant as two trees: roles with the positions that hold them, and units
// with their positions and sub-units. It asks the server for either answer and turns an answer into
// records. The organisation tree page and the next-actor choice of the action sheet both build
// their trees here; the sheet's records are marked as shown in a workflow.
class QXOrganisationTree {
public:
    using Roles = std::vector<std::shared_ptr<QXRoleModel>>;
    using Positions = std::vector<std::shared_ptr<QXPositionModel>>;
    // The answer's data with a succeeded outcome; none with the failure's outcome (a refusal carries
    // the server's message).
    using AnswerBlock = std::function<void(const qx::Value& data, const QXOutcome&)>;

    // The deepest level a positions tree is built to.
    static constexpr int64_t maximumDepth = 64;

    QXOrganisationTree() = delete;

    // "getAllRoles" and "getAllPositions", with the action alone.
    static void getAllRoles(AnswerBlock);
    static void getAllPositions(AnswerBlock);

    // Roles at level 0, each with its positions at level 1; deeper objects are not read.
    static Roles packageRolesData(const qx::Value& roles, bool isFromWorkFlow = false);
    // Units and positions from `level` down: a unit's positions first, then its sub-units.
    static Positions packagePositionsData(const qx::Value& objects, int64_t level, bool isFromWorkFlow = false);
};
