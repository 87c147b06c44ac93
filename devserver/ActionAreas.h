#pragma once

namespace devserver {

class ActionTable;

// The areas of the development server. Each area is one source file (named after it, ending in
// "Actions.cpp") that registers its handlers into the table, and owns one data file or folder under
// data/. Adding an area: write its file with its register function, declare the function here and
// call it from registerAllActions (ActionAreas.cpp).

// Session and global data: experience tenants, rights, user data, products, server time, terminals,
// client configurations (tenant.json, users.json, globals.json, clientConfigs.json).
void registerSessionActions(ActionTable&);
// The home screens: the menu tree, followed items and reminders (menus.json, focus.json,
// messages.json, templates.json).
void registerHomeActions(ActionTable&);
// Form templates, instances, option lists and the field rules' look-ups (data/forms).
void registerFormActions(ActionTable&);
// Attachments, their downloads and portraits (attachments.json and files/).
void registerAttachmentActions(ActionTable&);
// Photo uploads: the tickets of both roads, the server's upload handler and the object-storage
// path that the same server plays (kept in memory).
void registerUploadActions(ActionTable&);
// Reports: the integrated report entries of globals.json and the demonstration reports of
// reports.json with their queries, charts, saved queries and temporary folders.
void registerReportActions(ActionTable&);
// Workflows: the to-do rows of todos.json and the workflow engine (data/workflow).
void registerWorkflowActions(ActionTable&);
// Comments: the threads of workflow instances, their read marks and participants.
void registerCommentActions(ActionTable&);
// Personal pages: the news and announcement articles with their attachments (articles.json).
void registerPersonalActions(ActionTable&);
// Consultants: the consultants assigned to each user, with their portraits (consultants.json).
void registerConsultantActions(ActionTable&);
// Attendance has no actions of its own: its configuration is answered by the session area (with the
// fences of attendance.json in the tenant's map datum) and its records by the form area.

// Registers the actions of every area.
void registerAllActions(ActionTable&);

} // namespace devserver
