# frozen_string_literal: true
require 'json'

module Shop
  # A line of an order.
  class Item < Struct.new(:name, :price)
    TAX = 0.1
    attr_reader :qty

    def initialize(name, price, qty = 1)
      super(name, price)
      @qty = qty
      @@count ||= 0
      @@count += 1
    end

    def total = price * qty * (1 + TAX)

    def to_s
      "#{name} x#{qty}: #{'%.2f' % total}"
    end
  end
end

items = [Shop::Item.new("pen", 1.5, 3), Shop::Item.new('book', 12)]
items.select { |i| i.total > 2 }.each do |i|
  puts i.to_s if i.name =~ /\A[a-z]+\z/i
end
text = <<~HEREDOC
  Total: #{items.sum(&:total)}
HEREDOC
%w[a b c].map(&:upcase) => [first, *rest]
$stderr.puts :done, nil.inspect, 0x1f, 1_000, ?a
=begin
block comment
=end
