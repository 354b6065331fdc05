# Sources of monitor/config
