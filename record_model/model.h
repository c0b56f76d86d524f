// The shared record model's rules: its validators and the "update_trigger"
// preprocessor, registered when the process starts.
#pragma once

namespace record_model {

// Registers every validator and preprocessor of the model whose name is not
// yet taken. Runs once at start-up; later calls change nothing.
void RegisterModel();

}  // namespace record_model
