// removed when the windows land
