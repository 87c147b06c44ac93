#pragma once

// Hands the data service the builders of the form model's records, so that client configurations
// carry real templates and the product definitions mark product fields. The application calls this
// once at start-up; the layers below the form model cannot name its classes themselves.
void installFormModelRecordFactories();
