// Shared widgets and helpers of the windows.
