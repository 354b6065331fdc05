# Sources of monitor/platform
