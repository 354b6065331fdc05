#pragma once

// Whether a store object (connection or result set) is open.
enum class DbState { Closed = 0, Open = 1 };
