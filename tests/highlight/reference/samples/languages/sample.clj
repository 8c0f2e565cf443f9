(ns demo.core
  (:require [clojure.string :as str]))

;; Word counts.
(defn word-counts
  "Counts the words of a text."
  [text & {:keys [lower?] :or {lower? true}}]
  (let [words (str/split (if lower? (str/lower-case text) text) #"\s+")]
    (frequencies words)))

(defmacro unless [c & body] `(if ~c nil (do ~@body)))

(def ^:private pi 3.14159)
(println (word-counts "A b a") \newline 42N 1/3 #{:a :b} nil true)
#_(ignored form)
