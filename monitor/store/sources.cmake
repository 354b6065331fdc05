# Sources of monitor/store
