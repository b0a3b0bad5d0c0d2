// Placeholder until the row models land.
