// Stands in for a kit folder that has no sources yet.
